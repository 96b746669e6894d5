/*
 * Forwards window requests to one installed control, held by a plain pointer that is not owned
 * here, and gives fixed answers when there is none.
 */
#include "engine/platform/display.hpp"

namespace engine {
namespace {
DisplayControl* g_control = nullptr;
}

void Display::install(DisplayControl* control) { g_control = control; }

bool Display::available() { return g_control != nullptr; }

void Display::windowSize(int& width, int& height) {
  width = height = 0;
  if (g_control) g_control->windowSize(width, height);
}

bool Display::setWindowSize(int width, int height) {
  // The limits are inclusive: 320 x 240 passes, 319 x 240 does not.
  if (!g_control || width < kMinWidth || height < kMinHeight || width > kMaxWidth ||
      height > kMaxHeight)
    return false;
  g_control->setWindowSize(width, height);
  return true;
}

bool Display::fullscreen() { return g_control && g_control->fullscreen(); }

void Display::setFullscreen(bool on) {
  if (g_control) g_control->setFullscreen(on);
}

}  // namespace engine
