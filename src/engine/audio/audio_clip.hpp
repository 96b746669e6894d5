#pragma once
// Sounds by name: assets/sounds/NAME.wav (PCM WAV). The header is read at load, so the length is
// known without a sound device; the audio backend decodes the samples when it first plays it.
#include <string>
#include <string_view>

namespace engine {

class AudioClip {
 public:
  // The clip assets/sounds/NAME.wav, cached for the process. A missing or malformed file logs
  // "Sound not found: NAME" (or the problem) once and gives nullptr.
  static const AudioClip* load(std::string_view name);
  static void clearCache();

  // Reads a WAV file's format; false with `error` set when it is not 8/16-bit PCM WAV.
  static bool readWavInfo(const std::string& path, int& sampleRate, int& channels, int& frames,
                          std::string& error);

  AudioClip(std::string name, std::string path, int sampleRate, int channels, int frames)
      : name_(std::move(name)),
        path_(std::move(path)),
        sampleRate_(sampleRate),
        channels_(channels),
        frames_(frames) {}

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  int frames() const { return frames_; }
  float length() const { return sampleRate_ > 0 ? float(frames_) / float(sampleRate_) : 0.0f; }

  // Backend-owned decoded data (a mixer chunk); null until the backend loads it.
  mutable void* backendData = nullptr;

 private:
  std::string name_, path_;
  int sampleRate_ = 0, channels_ = 0, frames_ = 0;
};

}  // namespace engine
