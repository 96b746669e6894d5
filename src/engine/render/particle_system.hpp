#pragma once
// Simple weather particles around the object (rain streaks or snow flakes), spawned in a box of
// `area` centred above the object, falling at `speed` with `wind`, living until they drop `area.y`
// below their start. Simulated only where something draws them (a window run) or when simulate()
// is called; the visual noise uses its own generator so it never disturbs the game's random
// numbers. Scene data fields: "kind" ("rain" | "snow"), "rate", "area", "speed", "wind",
// "particleSize", "color", "maxParticles", "emitting".
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace engine {

class ParticleSystem : public Component {
 public:
  enum class Kind { Rain, Snow };
  struct Particle {
    Vec3 position;  // world
    float fallen = 0;
    float phase = 0;  // snow sway
  };

  Kind kind = Kind::Rain;
  float rate = 600;  // particles per second
  Vec3 area{30, 20, 30};
  float speed = 14;
  Vec3 wind{0, 0, 0};
  float particleSize = 0.03f;
  Color color{0.75f, 0.8f, 0.9f, 0.55f};
  int maxParticles = 3000;
  bool emitting = true;

  // Advances the particles by dt seconds of game time.
  void simulate(float dt);
  const std::vector<Particle>& particles() const { return particles_; }
  int particleCount() const { return int(particles_.size()); }
  void clear() { particles_.clear(); }

  void update() override;
  static std::vector<ParticleSystem*> allSystems();
  void onEnable() override;
  void onDisable() override;
  ~ParticleSystem() override;

  // Whether update() simulates (set by the renderer in window runs).
  static void setSimulateInUpdate(bool on);

 private:
  float random01();
  std::vector<Particle> particles_;
  float spawnDebt_ = 0;
  std::uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace engine
