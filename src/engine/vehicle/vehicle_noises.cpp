#include "engine/vehicle/vehicle_noises.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/physics_body.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace engine {
namespace {

// Two hits closer than this are one crash: a car scraping along a wall reports every step.
constexpr float kImpactGapSeconds = 0.15f;

// The component `ref` holds while it lives, else the object's first one of type T (as
// getComponent finds it), held from then on.
template <class T>
T* sibling(const GameObject& object, Ref<T>& ref) {
  T* c = ref.get();
  if (c && !c->isDestroyed()) return c;
  c = object.getComponent<T>();
  ref = c;
  return c;
}

}  // namespace

VehicleController* VehicleNoises::car() { return sibling(gameObject(), car_); }
Rigidbody* VehicleNoises::rigidbody() { return sibling(gameObject(), rigidbody_); }

float VehicleNoises::measureSlide() {
  const VehicleController* car = this->car();
  const Rigidbody* rb = rigidbody();
  if (!car || !rb) return 0;
  const Vec3 v = rb->velocity(), w = rb->angularVelocity(), centre = transform().position();
  const Vec3 up{0, 1, 0};
  float fastest = 0;
  for (int i = 0; i < car->wheelCount(); ++i) {
    const WheelState s = car->wheel(i);
    if (!s.grounded) continue;
    // The ground speed of the tyre's contact patch, across the wheel and along it; along it the
    // tyre's own surface speed is taken off (a rolling wheel does not slide).
    const Vec3 patch = v + cross(w, s.pose.position - centre);
    const Vec3 axle = s.pose.rotation * Vec3{1, 0, 0};
    const Vec3 ahead = cross(axle, up).normalized();
    const float across = std::fabs(dot(patch, axle));
    const float radius = i < int(car->wheels.size()) ? car->wheels[std::size_t(i)].radius : 0;
    const float along = std::fabs(dot(patch, ahead) - s.angularSpeed * radius);
    fastest = std::max(fastest, std::hypot(across, along));
  }
  return std::isfinite(fastest) ? fastest : 0;
}

float VehicleNoises::distanceGain() {
  if (!listener_) listener_ = GameObject::findWithTag("MainCamera");
  const GameObject* listener = listener_.get();
  if (!listener || !(hearingDistance > 0)) return 1;
  const float d =
      distance(listener->transform().position(), transform().position()) / hearingDistance;
  return 1 / (1 + d * d);
}

void VehicleNoises::fixedUpdate() {
  // Runs before the step: the impulse is the previous step's.
  slide_ = measureSlide();
  const Rigidbody* rb = rigidbody();
  if (!rb || !rb->body() || !(rb->mass() > 0)) return;
  const float deltaV = rb->body()->lastImpactImpulse() / rb->mass();
  if (std::isfinite(deltaV)) pendingImpact_ = std::max(pendingImpact_, deltaV);
}

void VehicleNoises::update() {
  sinceImpact_ += Time::deltaTime();
  const bool hit = pendingImpact_ >= knockSpeed && sinceImpact_ >= kImpactGapSeconds;
  // Most frames there is nothing to hear: the listener is only looked at when there is.
  const float gain = hit || slide_ > skidFrom ? volume * distanceGain() : 0;
  if (hit) {
    const bool hard = pendingImpact_ >= crashSpeed;
    const float loudness = clamp01(pendingImpact_ / (2 * crashSpeed)) * 0.7f + 0.3f;
    if (const AudioClip* clip = AudioClip::load(hard ? crashClip : knockClip))
      Audio::backend().play(*clip, {clamp01(loudness * gain), 1, false, AudioBus::Effects});
    ++impacts_;
    sinceImpact_ = 0;
  }
  pendingImpact_ = 0;

  const float span = skidFull - skidFrom;
  skidVolume_ = span > 0 ? clamp01((slide_ - skidFrom) / span) * clamp01(gain) : 0;
  if (skidVolume_ <= 0 || Time::timeScale() == 0) {
    stopSkid();
    return;
  }
  const float pitch = 0.9f + 0.2f * clamp01(slide_ / (2 * skidFull));
  const VoiceParams params{skidVolume_, pitch, true, AudioBus::Effects};
  if (skidVoice_) {
    Audio::backend().update(skidVoice_, params);
  } else if (const AudioClip* clip = AudioClip::load(skidClip)) {
    skidVoice_ = Audio::backend().play(*clip, params);
  }
}

void VehicleNoises::stopSkid() {
  if (skidVoice_) Audio::backend().stop(skidVoice_);
  skidVoice_ = 0;
}

void VehicleNoises::onDisable() { stopSkid(); }
void VehicleNoises::onDestroy() { stopSkid(); }

}  // namespace engine
