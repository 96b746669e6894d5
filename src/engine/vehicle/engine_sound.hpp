#pragma once
// The car's engine: a gearbox model fed by the driven wheels of the VehicleController on the same
// object, and a looping engine clip whose pitch follows the engine speed and whose volume
// follows the throttle. Disabling the component silences it; headless runs never play it, but
// the gear, rpm, pitch and volume are kept up to date either way.
// Scene data fields: "clip", "volume", "minPitch", "maxPitch", "idleRpm", "maxRpm",
// "upshiftRpm", "downshiftRpm", "gearRatios", "reverseRatio", "finalDrive".
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/vehicle/gearbox.hpp"

namespace engine {

class VehicleController;

class EngineSound : public Component {
 public:
  std::string clip = "engine";
  float volume = 1;
  float minPitch = 0.6f;  // at idle
  float maxPitch = 2.0f;  // at the rev limit

  GearboxSettings& gearboxSettings() { return gearbox_.settings; }
  int currentGear() const { return gearbox_.gear(); }
  float engineRpm() const { return gearbox_.rpm(); }
  float pitch() const { return pitch_; }
  float currentVolume() const { return currentVolume_; }
  bool playing() const { return voice_ != 0; }

  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void startLoop();
  void stopLoop();

  Gearbox gearbox_;
  Ref<VehicleController> controller_;
  float pitch_ = 1, currentVolume_ = 0;
  VoiceId voice_ = 0;
};

}  // namespace engine
