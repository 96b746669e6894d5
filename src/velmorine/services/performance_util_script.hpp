#pragma once
// Measures the frame rate in the GUI pass, optionally shows it in a box, reports it to analytics
// in coarse buckets 3 s after start and every 7 s, and lets each report choose the quality mode.
#include <string>

#include "engine/core/component.hpp"
#include "velmorine/services/quality_manager.hpp"

namespace velmorine {

class PerformanceUtilScript : public engine::Component {
 public:
  bool showGUI = false;
  float avgFPS = 0;  // smoothed since the last report; 0 = no sample
  std::string FPSstring;
  float FPSupdateTime = 0;

  // The analytics bucket and quality mode for a smoothed rate.
  static const char* bucketEvent(float fps);
  static QualityManager::QualityMode bucketMode(float fps);
  // "#.00": two decimals, no leading zero below 1.
  static std::string formatFps(float fps);

  void start() override;
  void onGui() override;
  void sendAnalytics();
};

// Hides its object on platforms where it is switched off (this desktop build reads the phone
// build's flag, showInAndroid).
class PlatformHider : public engine::Component {
 public:
  bool showInEditor = true, showInIOS = true, showInAndroid = true, showInWP8 = true,
       showInWebGL = true;
  void awake() override;
};

}  // namespace velmorine
