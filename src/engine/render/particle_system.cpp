/*
 * Simulates rain and snow as a list of falling points. Each step moves the particles, drops those
 * that have fallen the height of the area, then spawns new ones if emitting. update() does this
 * only while the global switch is on; simulate() can be called directly at any time.
 */
#include "engine/render/particle_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/render/component_list.hpp"

namespace engine {
namespace {
bool g_simulateInUpdate = false;
}

void ParticleSystem::setSimulateInUpdate(bool on) { g_simulateInUpdate = on; }

ParticleSystem::~ParticleSystem() { ComponentList<ParticleSystem>::remove(this); }
void ParticleSystem::onEnable() { ComponentList<ParticleSystem>::add(this); }
void ParticleSystem::onDisable() { ComponentList<ParticleSystem>::remove(this); }

std::vector<ParticleSystem*> ParticleSystem::allSystems() {
  std::vector<ParticleSystem*> out;
  for (auto* p : ComponentList<ParticleSystem>::all())
    if (p->isActiveAndEnabled()) out.push_back(p);
  return out;
}

// A xorshift generator: a nonzero state never becomes zero. The low 24 bits over 2^24 give a value
// from 0 up to but not including 1.
float ParticleSystem::random01() {
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return float(seed_ & 0xFFFFFF) / float(0x1000000);
}

void ParticleSystem::update() {
  if (g_simulateInUpdate) simulate(Time::deltaTime());
}

void ParticleSystem::simulate(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // A long pause advances the particles by a quarter of a second at most.
  dt = std::min(dt, 0.25f);
  Vec3 centre = transform().position();
  float fallSpeed = kind == Kind::Snow ? speed * 0.15f : speed;
  float t = Time::time();
  for (auto& p : particles_) {
    Vec3 v = wind + Vec3{0, -fallSpeed, 0};
    if (kind == Kind::Snow)
      v += Vec3{std::sin(t * 1.3f + p.phase) * 0.6f, 0, std::cos(t * 1.1f + p.phase) * 0.6f};
    p.position += v * dt;
    p.fallen += fallSpeed * dt;
  }
  std::erase_if(particles_, [&](const Particle& p) { return p.fallen > area.y; });
  if (!emitting) return;
  // Fractions of a particle carry over: rate 90 at dt 0.0167 adds about 1.5, so steps alternate
  // between one and two.
  spawnDebt_ += std::max(0.0f, rate) * dt;
  int cap = std::clamp(maxParticles, 0, 100000);
  while (spawnDebt_ >= 1) {
    spawnDebt_ -= 1;
    if (int(particles_.size()) >= cap) {
      // Forgets the backlog when full, so that it does not burst out once there is room.
      spawnDebt_ = 0;
      break;
    }
    Particle p;
    // Start anywhere in the column (counted as already fallen) so a fresh system fills the
    // volume at once instead of arriving as one falling sheet.
    float start = random01() * area.y;
    p.position = centre + Vec3{(random01() - 0.5f) * area.x, area.y * 0.5f - start,
                               (random01() - 0.5f) * area.z};
    p.fallen = start;
    p.phase = random01() * 6.28f;
    particles_.push_back(p);
  }
}

}  // namespace engine
