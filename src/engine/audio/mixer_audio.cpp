/*
 * Picks a sound backend at start and then runs every voice on one of two routes. openOrSilent
 * checks for a device, loads the mixer library and hooks postMix to the output. After that, play
 * puts a voice either on a mixer channel or among the streams that postMix resamples. The game's
 * calls and the audio thread meet in State, where an id lives in at most one of the two maps, so
 * update, stop and isPlaying look in both.
 */
#include "engine/audio/mixer_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "engine/audio/mixer_library.hpp"
#include "engine/math/vec.hpp"
#include "engine/platform/log.hpp"

namespace engine {

struct MixerAudio::State {
  struct Stream {  // a voice mixed by the post-mix callback
    Mix_Chunk* chunk = nullptr;
    double position = 0;  // in frames
    VoiceParams params;
  };
  struct Channel {  // a one-shot on a mixer channel
    int channel = -1;
    Mix_Chunk* chunk = nullptr;
    VoiceParams params;
  };
  std::mutex mutex;  // guards streams and master against the audio thread
  std::map<VoiceId, Stream> streams;
  std::map<VoiceId, Channel> channels;
  float master = 1;
  float bus[kAudioBusCount] = {1, 1};
  // Ids start at 1, which leaves 0 free for play to mean that nothing was started.
  VoiceId next = 1;
  // Set once from the format the device really opened with; postMix reads and writes raw samples,
  // so it does nothing unless this holds.
  bool stereo16 = false;
  const MixerLibrary* mix = nullptr;
};

namespace {

constexpr int kChannels = 32;

// Whether there is anything SDL could play through: a sound server socket or an ALSA card.
// Checked first so that a machine without sound gets our one line instead of the sound
// library's own complaints on stderr. An explicit SDL_AUDIODRIVER is left to SDL.
bool soundOutputLikely() {
  if (const char* d = std::getenv("SDL_AUDIODRIVER"); d && *d) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    std::error_code ec;
    for (const char* sock : {"pulse/native", "pipewire-0"})
      if (std::filesystem::exists(std::filesystem::path(run) / sock, ec)) return true;
  }
  if (std::getenv("PULSE_SERVER")) return true;
  // A card's line starts with its number after some spaces, so a digit as the first non-space
  // character means a card exists; the text shown when there are none starts with a dash.
  std::ifstream cards("/proc/asound/cards");
  std::string line;
  while (std::getline(cards, line)) {
    auto first = line.find_first_not_of(' ');
    if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])))
      return true;
  }
  return false;
}

// A mixer channel's volume for a voice (the master volume is the mixer's own).
int channelVolume(const MixerAudio::State& s, const VoiceParams& p) {
  // The mixer takes whole steps up to 128: volume 0.5 on a bus at 0.5 gives 0.5 * 0.5 * 128 = 32.
  return int(clamp01(p.volume) * s.bus[int(p.bus)] * MIX_MAX_VOLUME);
}

// Decodes a clip on first use and keeps the chunk in the clip, so later plays share it. After a
// failure the field stays null, so the next play tries again and warns again.
Mix_Chunk* chunkFor(const MixerLibrary& mix, const AudioClip& clip) {
  if (!clip.backendData) {
    clip.backendData = mix.LoadWAV_RW(SDL_RWFromFile(clip.path().c_str(), "rb"), 1);
    if (!clip.backendData)
      log::warning("Sound " + clip.name() + " could not be decoded: " + SDL_GetError());
  }
  return static_cast<Mix_Chunk*>(clip.backendData);
}

// Adds the streams into the device buffer (signed 16-bit stereo), with linear resampling.
void postMix(void* udata, Uint8* stream, int len) {
  auto* s = static_cast<MixerAudio::State*>(udata);
  std::lock_guard lock(s->mutex);
  if (!s->stereo16 || s->streams.empty()) return;
  auto* out = reinterpret_cast<Sint16*>(stream);
  // A frame is two 16-bit samples, 4 bytes, so a buffer of 4096 bytes holds 1024 frames.
  int frames = len / 4;
  for (auto it = s->streams.begin(); it != s->streams.end();) {
    auto& st = it->second;
    const auto* in = reinterpret_cast<const Sint16*>(st.chunk->abuf);
    int total = int(st.chunk->alen / 4);
    // A chunk of fewer than two frames is dropped without adding any sound.
    bool finished = total < 2;
    // The stream is added after the mixer has applied its own volumes, so bus and master volume
    // have to be multiplied in here.
    float gain = st.params.volume * s->bus[int(st.params.bus)] * s->master;
    for (int f = 0; f < frames && !finished; ++f) {
      int i = int(st.position);
      float t = float(st.position - i);
      // At position 2.25 the output is 0.75 of frame 2 plus 0.25 of frame 3. After the last frame
      // a loop blends towards frame 0, and a single play repeats the last frame.
      int j = i + 1 < total ? i + 1 : (st.params.loop ? 0 : i);
      for (int c = 0; c < 2; ++c) {
        // Adds to what is already in the buffer, so channels and earlier streams stay audible; the
        // clamp keeps a loud sum from wrapping round when it is cut to 16 bits.
        float v = (in[i * 2 + c] * (1 - t) + in[j * 2 + c] * t) * gain + out[f * 2 + c];
        out[f * 2 + c] = Sint16(std::clamp(v, -32768.0f, 32767.0f));
      }
      st.position += st.params.pitch;
      // Wrapping keeps the overshoot so a loop stays in time: with 1000 frames, 999.5 + 1.5 = 1001
      // continues at 1.
      if (st.position >= total) {
        if (st.params.loop)
          st.position = std::fmod(st.position, double(total));
        else
          finished = true;
      }
    }
    it = finished ? s->streams.erase(it) : std::next(it);
  }
}

}  // namespace

MixerAudio::MixerAudio() : state_(std::make_unique<State>()) {}

std::unique_ptr<AudioBackend> MixerAudio::openOrSilent() {
  auto silent = [](const std::string& why) -> std::unique_ptr<AudioBackend> {
    log::warning("No sound device (" + why + "): sound is off");
    return std::make_unique<SilentAudio>();
  };
  if (!soundOutputLikely()) return silent("no sound card or sound server");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
  const char* driver = SDL_GetCurrentAudioDriver();
  // SDL can start with a driver that reaches no speaker; that counts as having no device. From
  // here on each early return first shuts the audio subsystem that was started above.
  if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return silent(std::string("driver ") + (driver ? driver : "none"));
  }
  std::string why;
  const MixerLibrary* mix = MixerLibrary::get(why);
  if (!mix) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return silent(why);
  }
  if (mix->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    // The text is copied before the subsystem is shut, since later SDL calls may replace it.
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return silent(why);
  }
  std::unique_ptr<MixerAudio> m(new MixerAudio());
  m->state_->mix = mix;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // The device may open with another format than the one asked for, so the real one is queried.
  mix->QuerySpec(&freq, &format, &channels);
  m->state_->stereo16 = format == AUDIO_S16SYS && channels == 2;
  if (!m->state_->stereo16)
    log::warning("Sound device format is not 16-bit stereo: loops are silent");
  mix->AllocateChannels(kChannels);
  // The callback keeps this plain pointer to State, so State must outlive the hook; the destructor
  // removes the hook first.
  mix->SetPostMix(postMix, m->state_.get());
  log::info(std::string("Sound on ") + driver + " at " + std::to_string(freq) + " Hz");
  return m;
}

MixerAudio::~MixerAudio() {
  const MixerLibrary& mix = *state_->mix;
  mix.SetPostMix(nullptr, nullptr);
  mix.HaltChannel(-1);
  mix.CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Decoding comes before the lock, so a slow file read does not hold up postMix. The route is fixed
// here: a voice started on a channel stays there, and a later change of its pitch is stored but
// not heard.
VoiceId MixerAudio::play(const AudioClip& clip, const VoiceParams& params) {
  const MixerLibrary& mix = *state_->mix;
  Mix_Chunk* chunk = chunkFor(mix, clip);
  if (!chunk) return 0;
  std::lock_guard lock(state_->mutex);
  VoiceId id = state_->next++;
  if (!params.loop && params.pitch == 1.0f) {
    int ch = mix.PlayChannelTimed(-1, chunk, 0, -1);
    if (ch < 0) return 0;  // every channel busy: the sound is dropped
    mix.Volume(ch, channelVolume(*state_, params));
    // Channels are reused, so a record counts as live only while its channel is playing and still
    // holds the same chunk; the others are erased on each new one-shot.
    state_->channels[id] = {ch, chunk, params};
    // Forget finished one-shots so the map stays small.
    for (auto it = state_->channels.begin(); it != state_->channels.end();)
      it = (mix.Playing(it->second.channel) && mix.GetChunk(it->second.channel) == it->second.chunk)
               ? std::next(it)
               : (it->first == id ? std::next(it) : state_->channels.erase(it));
    return id;
  }
  state_->streams[id] = {chunk, 0.0, params};
  return id;
}

void MixerAudio::update(VoiceId voice, const VoiceParams& params) {
  std::lock_guard lock(state_->mutex);
  // A stream needs no more than the new parameters, which postMix reads at the next buffer.
  if (auto it = state_->streams.find(voice); it != state_->streams.end())
    it->second.params = params;
  if (auto it = state_->channels.find(voice); it != state_->channels.end()) {
    it->second.params = params;
    state_->mix->Volume(it->second.channel, channelVolume(*state_, params));
  }
}

void MixerAudio::stop(VoiceId voice) {
  std::lock_guard lock(state_->mutex);
  state_->streams.erase(voice);
  if (auto it = state_->channels.find(voice); it != state_->channels.end()) {
    // Halting only when the chunk still matches spares another sound that has since taken the
    // channel.
    if (state_->mix->GetChunk(it->second.channel) == it->second.chunk)
      state_->mix->HaltChannel(it->second.channel);
    state_->channels.erase(it);
  }
}

bool MixerAudio::isPlaying(VoiceId voice) const {
  std::lock_guard lock(state_->mutex);
  if (state_->streams.count(voice)) return true;
  auto it = state_->channels.find(voice);
  return it != state_->channels.end() && state_->mix->Playing(it->second.channel) &&
         state_->mix->GetChunk(it->second.channel) == it->second.chunk;
}

void MixerAudio::setMasterVolume(float volume) {
  std::lock_guard lock(state_->mutex);
  state_->master = clamp01(volume);
  // This reaches the channels; streams read the stored master value in postMix.
  state_->mix->MasterVolume(int(state_->master * MIX_MAX_VOLUME));
}

void MixerAudio::setBusVolume(AudioBus bus, float volume) {
  std::lock_guard lock(state_->mutex);
  state_->bus[int(bus)] = clamp01(volume);
  // Channel volumes were computed with the old bus value and are set again; streams pick up the
  // new one at the next buffer.
  for (auto& [id, ch] : state_->channels)
    if (ch.params.bus == bus && state_->mix->GetChunk(ch.channel) == ch.chunk)
      state_->mix->Volume(ch.channel, channelVolume(*state_, ch.params));
}

}  // namespace engine
