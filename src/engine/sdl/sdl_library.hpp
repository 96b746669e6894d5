#pragma once
// The window library (SDL) is loaded the first time something asks it to start, not linked: linked,
// it brings about fifty shared objects (display servers, sound servers and their own
// dependencies) into every start, headless runs and `--version` included, which never open a
// window. sdl_library.cpp defines the SDL functions this program calls, each forwarding to the
// loaded library, so the rest of the code calls SDL as usual with its own headers.
//
// Asking whether something started (SDL_WasInit), stopping (SDL_Quit, SDL_QuitSubSystem) and
// SDL_GetError never load it. When the library cannot be loaded, SDL_InitSubSystem fails and
// SDL_GetError says why; what callers do after a failed start is their own error path.
// A function not defined there is a link error: add its forwarder beside the others.

namespace engine::sdl {

// The loaded library (loaded on the first call); null when it cannot be loaded.
void* library();

}  // namespace engine::sdl
