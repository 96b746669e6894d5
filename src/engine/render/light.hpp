#pragma once
// A light. A directional light shines along its object's forward axis; a point light shines from
// its object's position and fades to nothing at `range` metres. The first enabled directional
// light is the main light (the sun): it casts the shadows. The renderer lights a frame with the
// main light, one more directional light (a flash) and the point lights nearest the camera (see
// FrameLights), on top of the ambient light of RenderSettings.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace engine {

enum class LightType { Directional, Point };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1;
  float range = 10;  // point lights, metres
  bool shadows = true;

  // The main light (the first enabled directional one), or null.
  static Light* main();
  // Enabled lights on active objects, in creation order.
  static std::vector<Light*> allLights();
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

  // The last enabled Skybox of the live components (null when none): found, not stored, so it
  // always follows the scenes.
  static Skybox* current();
  // Pushes the fog and ambient values into RenderSettings (done when enabled).
  void apply() const;

  void onEnable() override;
  void onDisable() override;
  ~Skybox() override;
};

}  // namespace engine
