/*
 * Defines SDL's own function names inside this program and passes each call on to the copy of SDL
 * opened with dlopen. A plain forwarder goes through FORWARD to resolve and library(), so the
 * first such call, whichever it is, loads the library; those built on FORWARD_IF_LOADED only look
 * at handle() and leave it unloaded. Without a library the plain forwarders reach nothing(), while
 * loadProblem() keeps the reason for SDL_GetError. The load is tried once per process and its
 * result is kept, failure included.
 */
#include "engine/sdl/sdl_library.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace engine::sdl {
namespace {

// Function-local so that it exists before its first use, even from another file's static
// initialiser. Only library() writes it, after a failed load.
std::string& loadProblem() {
  static std::string problem;
  return problem;
}

// A second record of the handle that can be read without calling library(), which would load. Null
// means either not tried yet or failed.
void*& handle() {
  static void* loaded = nullptr;
  return loaded;
}

// What a function does when the library is missing: nothing, and a zero or null answer.
template <class R, class... A>
R nothing(A...) {
  // Zero means success for many of SDL's int functions, so a call whose failure matters needs a
  // check of its own, as SDL_InitSubSystem has.
  if constexpr (!std::is_void_v<R>) return R{};
}

// Never returns null: a missing library and a library lacking this symbol both end in nothing()
// with the same signature, so forwarders call the result unchecked.
template <class R, class... A>
auto resolve(const char* name, R (*)(A...)) -> R (*)(A...) {
  // The search is tied to the SDL handle. A global search could find this program's function of
  // the same name, and the forwarder would then call itself.
  if (void* lib = library())
    if (void* f = dlsym(lib, name)) return reinterpret_cast<R (*)(A...)>(f);
  return &nothing<R, A...>;
}

// Looks the symbol up anew at each call: a null kept from before the load would go on hiding the
// library once it is there. The result may be null, so callers test it.
template <class R, class... A>
auto resolveIfLoaded(const char* name, R (*)(A...)) -> R (*)(A...) {
  if (!handle()) return nullptr;
  return reinterpret_cast<R (*)(A...)>(dlsym(handle(), name));
}

const char* notLoadedReason() { return loadProblem().c_str(); }

}  // namespace

void* library() {
  // The initialiser runs once, even when threads arrive together, and a failed load is not
  // retried. There is no dlclose, which keeps the function pointers held by FORWARD valid.
  static void* const loaded = [] {
    void* lib = nullptr;
    // The versioned runtime name is tried first, the plain one second. RTLD_NOW makes unresolved
    // symbols fail here and not at some later call.
    for (const char* file : {"libSDL2-2.0.so.0", "libSDL2.so"})
      if ((lib = dlopen(file, RTLD_NOW | RTLD_GLOBAL))) break;
    if (!lib) {
      // dlerror describes the latest failure, so the reason is about the second name tried. It may
      // return null, hence the fallback text.
      const char* why = dlerror();
      loadProblem() = std::string("the window library could not be loaded: ") + (why ? why : "?");
    }
    handle() = lib;
    return lib;
  }();
  return loaded;
}

}  // namespace engine::sdl

using engine::sdl::notLoadedReason;
using engine::sdl::resolve;
using engine::sdl::resolveIfLoaded;

// Each function finds its counterpart once; `&name` only lends the declared type.
#define FORWARD(name)                                     \
  ([] {                                                   \
    static const auto function = resolve(#name, &(name)); \
    return function;                                      \
  }())
#define FORWARD_IF_LOADED(name) resolveIfLoaded(#name, &(name))

extern "C" {

int SDLCALL SDL_CaptureMouse(SDL_bool enabled) { return FORWARD(SDL_CaptureMouse)(enabled); }

SDL_Cursor* SDLCALL SDL_CreateSystemCursor(SDL_SystemCursor id) {
  return FORWARD(SDL_CreateSystemCursor)(id);
}

SDL_Window* SDLCALL SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  return FORWARD(SDL_CreateWindow)(title, x, y, w, h, flags);
}

void SDLCALL SDL_DestroyWindow(SDL_Window* window) { return FORWARD(SDL_DestroyWindow)(window); }

void SDLCALL SDL_FreeCursor(SDL_Cursor* cursor) { return FORWARD(SDL_FreeCursor)(cursor); }

SDL_GLContext SDLCALL SDL_GL_CreateContext(SDL_Window* window) {
  return FORWARD(SDL_GL_CreateContext)(window);
}

void SDLCALL SDL_GL_DeleteContext(SDL_GLContext context) {
  return FORWARD(SDL_GL_DeleteContext)(context);
}

// When nothing() answers, *w and *h are not written, so a caller that may run without the library
// has to set them beforehand. The same holds for the other functions with output pointers.
void SDLCALL SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) {
  return FORWARD(SDL_GL_GetDrawableSize)(window, w, h);
}

int SDLCALL SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
  return FORWARD(SDL_GL_MakeCurrent)(window, context);
}

void SDLCALL SDL_GL_ResetAttributes(void) { return FORWARD(SDL_GL_ResetAttributes)(); }

int SDLCALL SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
  return FORWARD(SDL_GL_SetAttribute)(attr, value);
}

int SDLCALL SDL_GL_SetSwapInterval(int interval) {
  return FORWARD(SDL_GL_SetSwapInterval)(interval);
}

void SDLCALL SDL_GL_SwapWindow(SDL_Window* window) { return FORWARD(SDL_GL_SwapWindow)(window); }

void SDLCALL SDL_GameControllerClose(SDL_GameController* gamecontroller) {
  return FORWARD(SDL_GameControllerClose)(gamecontroller);
}

Sint16 SDLCALL SDL_GameControllerGetAxis(SDL_GameController* gamecontroller,
                                         SDL_GameControllerAxis axis) {
  return FORWARD(SDL_GameControllerGetAxis)(gamecontroller, axis);
}

Uint8 SDLCALL SDL_GameControllerGetButton(SDL_GameController* gamecontroller,
                                          SDL_GameControllerButton button) {
  return FORWARD(SDL_GameControllerGetButton)(gamecontroller, button);
}

SDL_Joystick* SDLCALL SDL_GameControllerGetJoystick(SDL_GameController* gamecontroller) {
  return FORWARD(SDL_GameControllerGetJoystick)(gamecontroller);
}

const char* SDLCALL SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis axis) {
  return FORWARD(SDL_GameControllerGetStringForAxis)(axis);
}

const char* SDLCALL SDL_GameControllerGetStringForButton(SDL_GameControllerButton button) {
  return FORWARD(SDL_GameControllerGetStringForButton)(button);
}

const char* SDLCALL SDL_GameControllerName(SDL_GameController* gamecontroller) {
  return FORWARD(SDL_GameControllerName)(gamecontroller);
}

SDL_GameController* SDLCALL SDL_GameControllerOpen(int joystick_index) {
  return FORWARD(SDL_GameControllerOpen)(joystick_index);
}

// The caller releases the text with SDL_free, which goes to the same library, so the allocators
// match. Without the library the answer is null.
char* SDLCALL SDL_GetClipboardText(void) { return FORWARD(SDL_GetClipboardText)(); }

const char* SDLCALL SDL_GetCurrentAudioDriver(void) { return FORWARD(SDL_GetCurrentAudioDriver)(); }

const char* SDLCALL SDL_GetCurrentVideoDriver(void) { return FORWARD(SDL_GetCurrentVideoDriver)(); }

int SDLCALL SDL_GetDisplayBounds(int displayIndex, SDL_Rect* rect) {
  return FORWARD(SDL_GetDisplayBounds)(displayIndex, rect);
}

const char* SDLCALL SDL_GetError(void) {
  auto* f = FORWARD_IF_LOADED(SDL_GetError);
  if (!f) return notLoadedReason();
  return f();
}

Uint32 SDLCALL SDL_GetGlobalMouseState(int* x, int* y) {
  return FORWARD(SDL_GetGlobalMouseState)(x, y);
}

SDL_Window* SDLCALL SDL_GetKeyboardFocus(void) { return FORWARD(SDL_GetKeyboardFocus)(); }

SDL_Keymod SDLCALL SDL_GetModState(void) { return FORWARD(SDL_GetModState)(); }

SDL_Window* SDLCALL SDL_GetMouseFocus(void) { return FORWARD(SDL_GetMouseFocus)(); }

Uint32 SDLCALL SDL_GetMouseState(int* x, int* y) { return FORWARD(SDL_GetMouseState)(x, y); }

Uint64 SDLCALL SDL_GetPerformanceCounter(void) { return FORWARD(SDL_GetPerformanceCounter)(); }

// Answers 0 without the library, so a caller that divides by it needs a successful start first.
Uint64 SDLCALL SDL_GetPerformanceFrequency(void) { return FORWARD(SDL_GetPerformanceFrequency)(); }

const char* SDLCALL SDL_GetScancodeName(SDL_Scancode scancode) {
  return FORWARD(SDL_GetScancodeName)(scancode);
}

Uint32 SDLCALL SDL_GetWindowFlags(SDL_Window* window) {
  return FORWARD(SDL_GetWindowFlags)(window);
}

void SDLCALL SDL_GetWindowPosition(SDL_Window* window, int* x, int* y) {
  return FORWARD(SDL_GetWindowPosition)(window, x, y);
}

void SDLCALL SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
  return FORWARD(SDL_GetWindowSize)(window, w, h);
}

int SDLCALL SDL_InitSubSystem(Uint32 flags) {
  // nothing() would return 0, which is SDL's success value here, so a missing library has to be
  // turned into a failure before forwarding.
  if (!engine::sdl::library()) return -1;  // SDL_GetError says why
  return FORWARD(SDL_InitSubSystem)(flags);
}

SDL_bool SDLCALL SDL_IsGameController(int joystick_index) {
  return FORWARD(SDL_IsGameController)(joystick_index);
}

SDL_JoystickID SDLCALL SDL_JoystickInstanceID(SDL_Joystick* joystick) {
  return FORWARD(SDL_JoystickInstanceID)(joystick);
}

void* SDLCALL SDL_LoadFunction(void* handle, const char* name) {
  return FORWARD(SDL_LoadFunction)(handle, name);
}

void* SDLCALL SDL_LoadObject(const char* sofile) { return FORWARD(SDL_LoadObject)(sofile); }

// The zero given without a library means that no event is waiting, so a polling loop ends at once.
int SDLCALL SDL_PollEvent(SDL_Event* event) { return FORWARD(SDL_PollEvent)(event); }

int SDLCALL SDL_PushEvent(SDL_Event* event) { return FORWARD(SDL_PushEvent)(event); }

// Stops SDL but does not unload it: handle() stays set, and a later SDL_InitSubSystem uses the
// same library.
void SDLCALL SDL_Quit(void) {
  auto* f = FORWARD_IF_LOADED(SDL_Quit);
  if (!f) return;
  return f();
}

void SDLCALL SDL_QuitSubSystem(Uint32 flags) {
  auto* f = FORWARD_IF_LOADED(SDL_QuitSubSystem);
  if (!f) return;
  return f(flags);
}

SDL_RWops* SDLCALL SDL_RWFromFile(const char* file, const char* mode) {
  return FORWARD(SDL_RWFromFile)(file, mode);
}

int SDLCALL SDL_SetClipboardText(const char* text) { return FORWARD(SDL_SetClipboardText)(text); }

void SDLCALL SDL_SetCursor(SDL_Cursor* cursor) { return FORWARD(SDL_SetCursor)(cursor); }

// A hint set before SDL_InitSubSystem loads the library here, so it reaches SDL ahead of the
// start.
SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value) {
  return FORWARD(SDL_SetHint)(name, value);
}

int SDLCALL SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  return FORWARD(SDL_SetWindowFullscreen)(window, flags);
}

void SDLCALL SDL_SetWindowSize(SDL_Window* window, int w, int h) {
  return FORWARD(SDL_SetWindowSize)(window, w, h);
}

int SDLCALL SDL_ShowCursor(int toggle) { return FORWARD(SDL_ShowCursor)(toggle); }

void SDLCALL SDL_UnloadObject(void* handle) { return FORWARD(SDL_UnloadObject)(handle); }

void SDLCALL SDL_WarpMouseInWindow(SDL_Window* window, int x, int y) {
  return FORWARD(SDL_WarpMouseInWindow)(window, x, y);
}

Uint32 SDLCALL SDL_WasInit(Uint32 flags) {
  auto* f = FORWARD_IF_LOADED(SDL_WasInit);
  if (!f) return 0;
  return f(flags);
}

void SDLCALL SDL_free(void* mem) { return FORWARD(SDL_free)(mem); }

}  // extern "C"
