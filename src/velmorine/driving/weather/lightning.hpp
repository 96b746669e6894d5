#pragma once
// A flash at random intervals: the `lightning` object (a light and its visuals) is switched on,
// a random thunder clip plays on the AudioSource of this object shortly before the flash goes
// dark, then a dark pause follows. Waits are in game time, so a frozen race freezes the storm.
// Scene data fields: "offMin", "offMax", "onMin", "onMax", "lightning" (object reference),
// "Thunder" (array of sound names).
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class AudioClip;
class GameObject;
}  // namespace engine

namespace velmorine {

class Lightning : public engine::Component {
 public:
  float offMin = 5;     // shortest dark pause, s
  float offMax = 30;    // longest dark pause, s
  float onMin = 0.05f;  // shortest tail of a flash after its thunder, s
  float onMax = 0.1f;   // longest tail of a flash after its thunder, s
  engine::Ref<engine::GameObject> lightning;
  std::vector<const engine::AudioClip*> Thunder;

  // The flash sequence; started whenever the component is enabled, repeating while enabled.
  engine::Coroutine lighter();

  void onEnable() override;
  void onDisable() override;

  static void registerType();
};

}  // namespace velmorine
