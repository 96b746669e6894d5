#pragma once
// Game time (scaled by the time scale) and unscaled time, as seen by components.

namespace engine {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  // Scaled game time since the engine started; the physics-step time inside fixedUpdate.
  static float time();
  // Scaled duration of this frame; the fixed step inside fixedUpdate.
  static float deltaTime();
  static float fixedDeltaTime() { return kFixedDeltaTime; }
  static float unscaledTime();
  static float unscaledDeltaTime();
  // The scale set, or 0 while time is held.
  static float timeScale();
  // Negative values are treated as 0.
  static void setTimeScale(float scale);
  // While held, game time stands still whatever scale is set (a full-screen ad holds it over
  // every scene, so a race that starts under the ad waits for it); the scale set meanwhile
  // applies once released.
  static void setHeld(bool held);
  static bool held();
  static long frameCount();
  static int targetFrameRate();
  static void setTargetFrameRate(int framesPerSecond);
  static bool inFixedStep();
};

}  // namespace engine
