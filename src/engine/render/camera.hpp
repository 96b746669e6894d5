#pragma once
// A camera component. Perspective or orthographic (orthographicSize = world units from centre to
// the top edge), drawing the layers in its culling mask after the cameras of lower depth. Screen
// points are pixels with the origin at the bottom-left and z the distance along the camera's
// forward axis; the screen size comes from the engine, so the conversions work headless too.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/layers.hpp"
#include "engine/math/mat4.hpp"
#include "engine/render/ray.hpp"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
 public:
  bool orthographic = false;
  float fieldOfView = 60;  // vertical, degrees
  float orthographicSize = 5;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  LayerMask cullingMask = kAllLayers;
  float depth = 0;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

  // The first enabled camera on an active object tagged "MainCamera", or null.
  static Camera* main();
  // Enabled cameras on active objects, in drawing order (depth, then creation order).
  static std::vector<Camera*> allCameras();
  // The camera that draws `object`'s layer: of the enabled cameras whose culling mask holds the
  // layer, the one drawn last (on top). Null when none does.
  static Camera* drawing(const GameObject& object);

  float aspect() const;
  Mat4 projectionMatrix() const;
  Mat4 viewMatrix() const;

  // A ray from the near plane through the pixel.
  Ray screenPointToRay(Vec2 pixel) const;
  // The world point at pixel (x, y) and distance z in front of the camera.
  Vec3 screenToWorldPoint(Vec3 pixel) const;
  // Pixel (x, y) of a world point and its distance z in front of the camera.
  Vec3 worldToScreenPoint(Vec3 world) const;

  void onEnable() override;
  void onDisable() override;
  ~Camera() override;

 private:
  Vec2 ndc(Vec2 pixel) const;
  Vec3 cameraSpaceAt(Vec2 ndc, float z) const;
};

}  // namespace engine
