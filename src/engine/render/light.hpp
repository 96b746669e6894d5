#pragma once
// A directional light: it shines along its object's forward axis. The first enabled one lights
// the scene (with the ambient light of RenderSettings) and casts the shadows.
#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace engine {

class Light : public Component {
 public:
  Color color = Color::white();
  float intensity = 1;
  bool shadows = true;

  // The light in charge, or null.
  static Light* main();
  Vec3 direction() const;

  void onEnable() override;
  void onDisable() override;
  ~Light() override;
};

// Sky colours (a gradient from the ground through the horizon to the zenith) and, optionally,
// fog and ambient light for the scene; the last enabled one wins.
class Skybox : public Component {
 public:
  Color topColor{0.25f, 0.45f, 0.8f, 1};
  Color horizonColor{0.75f, 0.85f, 0.95f, 1};
  Color groundColor{0.35f, 0.35f, 0.33f, 1};
  bool fog = false;
  bool exponentialFog = false;
  Color fogColor{0.7f, 0.75f, 0.8f, 1};
  float fogStart = 50, fogEnd = 400, fogDensity = 0.01f;
  bool setAmbient = false;
  Color ambientColor{0.45f, 0.47f, 0.52f, 1};

  static Skybox* current();
  // Pushes the fog and ambient values into RenderSettings (done when enabled).
  void apply() const;

  void onEnable() override;
  void onDisable() override;
  ~Skybox() override;
};

}  // namespace engine
