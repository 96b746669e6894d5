/*
 * Keeps a running frame rate from the GUI pass and, on a timer, turns it into an analytics event
 * and a quality mode. onGui() feeds avgFPS; sendAnalytics() uses it and sets it back to 0, so each
 * report covers only the frames since the last.
 */
#include "velmorine/services/performance_util_script.hpp"

#include <cstdio>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/gui/gui.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {

const char* PerformanceUtilScript::bucketEvent(float fps) {
  if (fps < 25) return "FPS_0_25";
  if (fps < 30) return "FPS_25_30";
  if (fps < 35) return "FPS_30_35";
  if (fps < 40) return "FPS_35_40";
  return "FPS_40_";
}

QualityManager::QualityMode PerformanceUtilScript::bucketMode(float fps) {
  using Q = QualityManager::QualityMode;
  if (fps < 25) return Q::LOW;
  if (fps < 30) return Q::NORMAL;
  if (fps < 40) return Q::HIGH;
  return Q::SUPER;
}

std::string PerformanceUtilScript::formatFps(float fps) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(fps));
  std::string s = buf;
  // Only a leading "0." is cut: 0.5 gives ".50", while 10.25 stays "10.25".
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);  // "#.00" drops a lone leading zero
  return s;
}

void PerformanceUtilScript::start() {
  invoke([this] { sendAnalytics(); }, 3.0f);
  invokeRepeating([this] { sendAnalytics(); }, 7.0f, 7.0f);
  QualityManager::setQualitySettings();
}

void PerformanceUtilScript::onGui() {
  // Frames under a changed time scale, such as a pause, are not sampled.
  if (engine::Time::timeScale() != 1.0f) return;
  float frame = engine::Time::unscaledDeltaTime();
  if (frame <= 0) return;
  float fps = 1.0f / frame;
  if (showGUI) {
    if (engine::Time::time() > FPSupdateTime) {
      FPSstring = "FPS: " + formatFps(fps);
      FPSupdateTime = engine::Time::time() + 0.5f;
    }
    auto& e = engine::Engine::instance();
    engine::Gui::box(
        {e.screenWidth() * 0.5f - 40, static_cast<float>(e.screenHeight() - 20), 180, 20},
        FPSstring);
  }
  // Each new frame weighs half, so recent frames dominate: 60, 30, 30 gives 60, 45, 37.5.
  avgFPS = avgFPS == 0 ? fps : (avgFPS + fps) * 0.5f;
}

void PerformanceUtilScript::sendAnalytics() {
  // Without a sample nothing is sent and the quality mode stays.
  if (avgFPS == 0) return;
  NativeController::trackEvent(bucketEvent(avgFPS));
  QualityManager::setQualitySettings(QualityManager::modeFor(bucketMode(avgFPS)));
  avgFPS = 0;
}

void PlatformHider::awake() {
  if (!showInAndroid) gameObject().setActive(false);
}

}  // namespace velmorine
