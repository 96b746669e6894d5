/*
 * Turns the driven wheels' speed and the throttle into an engine speed, and from these sets the
 * pitch and volume of a looping voice. A non-zero voice_ marks a running loop, so startLoop and
 * stopLoop may be called repeatedly without starting a second voice or stopping one twice.
 */
#include "engine/vehicle/engine_sound.hpp"

#include <cmath>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace engine {

void EngineSound::start() { gearbox_.reset(); }

void EngineSound::update() {
  VehicleController* car = controller_.get();
  if (!car) controller_ = car = gameObject().getComponent<VehicleController>();
  const float throttle = car ? car->input().throttle : 0;
  gearbox_.update(car ? car->drivenWheelSpeed() : 0, throttle, Time::deltaTime());
  const GearboxSettings& s = gearbox_.settings;
  const float span = s.maxRpm - s.idleRpm;
  // With the default settings 3950 rpm lies halfway between 900 and 7000, which gives pitch 1.3.
  // The span check keeps equal rpm limits from dividing by zero.
  pitch_ = lerpf(minPitch, maxPitch, span > 0 ? clamp01((gearbox_.rpm() - s.idleRpm) / span) : 0);
  currentVolume_ =
      volume * (0.45f + 0.55f * clamp01(std::fabs(std::isfinite(throttle) ? throttle : 0)));
  if (voice_) Audio::backend().update(voice_, {currentVolume_, pitch_, true});
}

void EngineSound::onEnable() { startLoop(); }
void EngineSound::onDisable() { stopLoop(); }
void EngineSound::onDestroy() { stopLoop(); }

void EngineSound::startLoop() {
  if (voice_ || Engine::instance().headless() || clip.empty()) return;
  if (const AudioClip* c = AudioClip::load(clip))
    voice_ = Audio::backend().play(*c, {currentVolume_, pitch_, true});
}

void EngineSound::stopLoop() {
  if (!voice_) return;
  Audio::backend().stop(voice_);
  voice_ = 0;
}

}  // namespace engine
