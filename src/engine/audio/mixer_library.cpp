/*
 * Opens the SDL2_mixer shared object at run time and fills a table of function pointers from it,
 * once per process. The result, good or bad, is kept in a static that every later call of get
 * reads.
 */
#include "engine/audio/mixer_library.hpp"

#include <SDL.h>

namespace engine {
namespace {

struct Loaded {
  MixerLibrary functions{};
  bool ok = false;
  std::string why;
};

// Looks up one function and writes `why` only on failure, so a full success leaves the text empty.
template <typename F>
bool bind(void* library, const char* name, F& slot, std::string& why) {
  slot = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  if (!slot) why = std::string("the sound library has no ") + name;
  return slot != nullptr;
}

Loaded load() {
  Loaded out;
  void* library = nullptr;
  for (const char* file : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"})
    if ((library = SDL_LoadObject(file))) break;
  if (!library) {
    out.why = std::string("the sound library could not be loaded: ") + SDL_GetError();
    return out;
  }
  MixerLibrary& f = out.functions;
  // The chain stops at the first name that is not found, so `why` names that one.
  out.ok = bind(library, "Mix_OpenAudio", f.OpenAudio, out.why) &&
           bind(library, "Mix_QuerySpec", f.QuerySpec, out.why) &&
           bind(library, "Mix_AllocateChannels", f.AllocateChannels, out.why) &&
           bind(library, "Mix_SetPostMix", f.SetPostMix, out.why) &&
           bind(library, "Mix_LoadWAV_RW", f.LoadWAV_RW, out.why) &&
           bind(library, "Mix_PlayChannelTimed", f.PlayChannelTimed, out.why) &&
           bind(library, "Mix_Volume", f.Volume, out.why) &&
           bind(library, "Mix_MasterVolume", f.MasterVolume, out.why) &&
           bind(library, "Mix_HaltChannel", f.HaltChannel, out.why) &&
           bind(library, "Mix_Playing", f.Playing, out.why) &&
           bind(library, "Mix_GetChunk", f.GetChunk, out.why) &&
           bind(library, "Mix_CloseAudio", f.CloseAudio, out.why);
  // Pointers already bound are dead after the unload; get hides the table unless `ok` is set. On
  // success the library stays loaded.
  if (!out.ok) SDL_UnloadObject(library);
  return out;
}

}  // namespace

// The pointer refers to the static table, so callers may keep it.
const MixerLibrary* MixerLibrary::get(std::string& why) {
  static const Loaded loaded = load();  // once: a missing library does not appear mid-run
  why = loaded.why;
  return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace engine
