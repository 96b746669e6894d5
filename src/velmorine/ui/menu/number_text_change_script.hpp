#pragma once
// A number that counts toward its target one step every changeSpeed seconds, written with at least
// two integer digits and one decimal ("05.0", "85.0", "100.0").
#include <string>

#include "engine/core/component.hpp"
#include "engine/render/text_mesh.hpp"

namespace velmorine {

class NumberTextChangeScript : public engine::Component {
 public:
  float currentValue = 0;
  float value = 0;
  engine::TextMesh* text = nullptr;
  float changeSpeed = 0.1f;
  float stepSize = 1;
  std::string format = "#00.0";

  static std::string formatValue(float v);

  void awake() override;
  void set(float target);
  void set(int target) { set(static_cast<float>(target)); }
  void increment();
  void decrement();

 private:
  void write();
  engine::InvokeId counting_ = 0;
};

}  // namespace velmorine
