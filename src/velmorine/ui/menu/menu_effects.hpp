#pragma once
// Small self-running menu effects, each acting on its own object once per frame: a blinking text,
// a flip-book texture, a spinning wheel, a pulsing size, a damped wobble and a
// turntable. "Moves toward X by f" means value + (X - value) * f.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/math/quat.hpp"

namespace velmorine {

class ColorChangeScript : public engine::Component {
 public:
  float range = 0.5f;
  float changeValue = 0.016f;
  engine::Color startColor;
  bool toDown = true;
  void start() override;
  void update() override;
};

class GifScript : public engine::Component {
 public:
  std::vector<std::string> frames;  // texture names
  float framesPerSecond = 10;
  // The frame shown at game time `t` (nearest whole number, halves to even, modulo the count).
  static int frameIndex(float t, float framesPerSecond, int frameCount);
  void update() override;
};

class MenuWheelScript : public engine::Component {
 public:
  float rotationStep = 10;
  float rotationSpeed = 0.65f;
  float randRotationSpeed = 0;
  int frameCounter = 0;
  void update() override;
};

class SizeChangeAnimationScript : public engine::Component {
 public:
  engine::Vec3 scaleSize{0.5f, 0.5f, 0.5f};
  float scaleSpeed = 0.1f;
  bool back = false;
  engine::Vec3 startScale;
  void start() override;
  void update() override;
};

class TrembleAnimationScript : public engine::Component {
 public:
  float animationSpeed = 0.1f;
  float animationMagnitude = -45;
  float animationaStartDelay = 1;
  float extinctionStep = 10;
  float timeInatervalBetweenAnimations = 3;
  bool isAnimate = true;
  engine::Vec3 rotationTarget;
  void start() override;
  void update() override;
  void animate();
};

class RotateScript : public engine::Component {
 public:
  float rotationStep = 5;
  float rotationTime = 0.06f;
  float rotateBackTime = 0.09f;
  engine::Vec3 startRotation;
  void start() override;
  void update() override;
};

}  // namespace velmorine
