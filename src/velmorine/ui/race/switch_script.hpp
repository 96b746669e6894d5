#pragma once
// Colours an assist toggle by its state. On the objects named "ABS", "ESP" and "TC": while the
// matching assist of the player's controls is off the toggle's material is dark red (189/255, 0, 0,
// 1), otherwise the colour it was authored with. Any other object keeps its colour.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"

namespace engine {
struct Material;
class MeshRenderer;
}  // namespace engine

namespace velmorine {

class InputManager;

class SwitchScript : public engine::Component {
 public:
  static constexpr engine::Color kOffColor{0.7411765f, 0, 0, 1};

  engine::Color startColor = engine::Color::white();

  // The first material of the object's mesh renderer (the renderer's own copy); null without one.
  engine::Material* mainMaterial();

  void start() override;
  void update() override;

 private:
  bool assistOff();
  engine::Ref<engine::MeshRenderer> renderer_;
  engine::Ref<InputManager> input_;
};

}  // namespace velmorine
