#pragma once
// A segmented bar: segment i is lit while the shown percentage covers it. The shown value eases
// toward the target, or, with autoAnimation, fills endlessly in steps of 5 percent.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace velmorine {

class ProgressBarScript : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> items;  // the segments in order
  float progressChangeSpeed = 0.1f;
  bool autoAnimation = false;
  float autoAnimationSpeed = 0.3f;
  bool isLerp = false;
  float percent = 0;         // target, 0..100
  float currentPercent = 0;  // shown

  void onEnable() override;
  void update() override;

  void setProgressStatus(float percentage);
  void setProgressStatus(float value, float maximum);
  void extrimSet(float percentage);
  void extrimSet(float value, float maximum);
  void fillAnimate();
  void redraw();

 private:
  engine::InvokeId animation_ = 0;
};

}  // namespace velmorine
