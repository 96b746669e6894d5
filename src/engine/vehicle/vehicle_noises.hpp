#pragma once
// The noises a car makes beside its engine, on an object with a VehicleController and a
// Rigidbody: an impact for every hit (the light clip, or the hard one from `crashSpeed` on, louder
// the more the hit changed the car's speed in one physics step) and a looping tyre squeal whose
// volume follows how fast the grounded tyres slide over the ground, sideways or along it (a
// spinning or locked wheel). Both fade with the distance to the listener (the object tagged
// "MainCamera"), so robots far ahead are heard faintly. They play on the effects bus in every
// run; a silent backend simply hears nothing.
// Scene data fields: "crashClip", "knockClip", "skidClip", "volume", "knockSpeed", "crashSpeed",
// "skidFrom", "skidFull", "hearingDistance".
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {

class Rigidbody;
class VehicleController;

class VehicleNoises : public Component {
 public:
  std::string crashClip = "crash";
  std::string knockClip = "knock";
  std::string skidClip = "skid";
  float volume = 1;
  float knockSpeed = 1.5f;     // m/s of speed change in one step: the lightest hit that is heard
  float crashSpeed = 6;        // m/s: the hard clip, at full volume from twice this
  float skidFrom = 2.5f;       // m/s of tyre slide: silent below
  float skidFull = 9;          // m/s of tyre slide: full squeal
  float hearingDistance = 25;  // m: half volume this far from the listener

  // The fastest slide of a grounded wheel over the ground in the last step, m/s.
  float slideSpeed() const { return slide_; }
  float skidVolume() const { return skidVolume_; }
  int impactsHeard() const { return impacts_; }

  void fixedUpdate() override;
  void update() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  float measureSlide();
  float distanceGain();
  // The car's parts, found once: a search of the object's components costs a cast per component,
  // and measureSlide runs every step.
  VehicleController* car();
  Rigidbody* rigidbody();
  void stopSkid();
  float slide_ = 0, skidVolume_ = 0, pendingImpact_ = 0, sinceImpact_ = 1e9f;
  int impacts_ = 0;
  VoiceId skidVoice_ = 0;
  Ref<GameObject> listener_;  // looked up again only once it is gone
  Ref<VehicleController> car_;
  Ref<Rigidbody> rigidbody_;
};

}  // namespace engine
