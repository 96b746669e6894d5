#pragma once
// The sound library's functions, loaded from its shared object the first time sound opens. Linked
// directly it would bring a few dozen decoder and sound-server libraries (and their static
// initialisers) into every start, headless runs and `--version` included, which never play a sound.
#include <SDL_mixer.h>

#include <string>

namespace engine {

struct MixerLibrary {
  decltype(&Mix_OpenAudio) OpenAudio;
  decltype(&Mix_QuerySpec) QuerySpec;
  decltype(&Mix_AllocateChannels) AllocateChannels;
  decltype(&Mix_SetPostMix) SetPostMix;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
  decltype(&Mix_Volume) Volume;
  decltype(&Mix_MasterVolume) MasterVolume;
  decltype(&Mix_HaltChannel) HaltChannel;
  decltype(&Mix_Playing) Playing;
  decltype(&Mix_GetChunk) GetChunk;
  decltype(&Mix_CloseAudio) CloseAudio;

  // The loaded library, loaded on the first call; null when it or one of its functions is
  // missing, with `why` saying which (the library stays unloaded then).
  static const MixerLibrary* get(std::string& why);
};

}  // namespace engine
