/*
 * Fills the current scene with a fixed set of objects for exercising the renderer.
 * buildRenderDemoScene first makes a perspective world camera and an orthographic one for the UI
 * layer, then the light, sky, meshes, car, text and optional rain, and last the UI objects.
 * Objects on the UI layer must be given that layer, because the two culling masks split the scene
 * by it. Several later objects copy the main camera's rotation, so the camera has to be placed and
 * aimed before them.
 */
#include "engine/render/demo_scene.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/text_mesh.hpp"

namespace engine {
namespace {

// Creates an object with a mesh and a tint and returns its renderer, so the caller can go on to
// change the material. A null parent leaves the object at the root.
MeshRenderer& meshObject(const char* name, std::shared_ptr<Mesh> mesh, Color color, Vec3 pos,
                         Transform* parent = nullptr) {
  GameObject* o = GameObject::create(name);
  if (parent) o->transform().setParent(parent, false);
  // Set after parenting, so pos is relative to the parent: the car body at y = 0.1 sits 0.1 above
  // the car's origin.
  o->transform().setLocalPosition(pos);
  auto& r = o->addComponent<MeshRenderer>();
  r.setMesh(std::move(mesh));
  r.material().color = color;
  return r;
}

}  // namespace

void buildRenderDemoScene(const DemoSceneOptions& options) {
  int ui = Layers::index("UI");

  GameObject* cam = GameObject::create("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({-6, 4.5f, -9});
  cam->transform().lookAt({0, 1, 2});
  auto& c = cam->addComponent<Camera>();
  // Takes out the UI layer, which would otherwise be drawn a second time in world perspective.
  c.cullingMask = kAllLayers & ~Layers::bit(ui);
  c.farClipPlane = 500;

  GameObject* uiCam = GameObject::create("UICamera");
  uiCam->transform().setPosition({0, 0, -10});
  auto& u = uiCam->addComponent<Camera>();
  u.orthographic = true;
  // Half the view height, so the UI view is 1 unit tall and sizes read as fractions of the screen
  // height.
  u.orthographicSize = 0.5f;
  // Above the main camera's default depth of 0, so the UI camera comes later in drawing order.
  u.depth = 1;
  // Leaves the world's colours in place, so the UI appears over them.
  u.clearFlags = CameraClearFlags::Depth;
  u.cullingMask = Layers::bit(ui);
  u.nearClipPlane = 0.1f;
  u.farClipPlane = 20;

  GameObject* sun = GameObject::create("Sun");
  sun->transform().setEulerAngles({50, 30, 0});
  sun->addComponent<Light>().intensity = 0.9f;

  auto& sky = GameObject::create("Sky")->addComponent<Skybox>();
  (void)sky;

  meshObject("Ground", Mesh::plane(400, 400), {0.32f, 0.5f, 0.27f, 1}, {0, 0, 0});
  std::vector<Vec3> road = {
      {-40, 0.02f, -30}, {-10, 0.02f, -8}, {0, 0.02f, 2}, {12, 0.02f, 20}, {40, 0.02f, 35}};
  meshObject("Road", Mesh::road(road, 7), {0.22f, 0.22f, 0.24f, 1}, {});
  // A textured crate (a generated checker) and a see-through glass panel.
  std::vector<std::uint8_t> checker(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Squares of 4 by 4 pixels alternate by the parity of their column plus row. Pixel (5, 2) is
      // in column 1, row 0, an odd sum, so it gets the light value 235.
      bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      std::uint8_t v = dark ? 110 : 235;
      // Four bytes per pixel, row by row: pixel (5, 2) starts at byte (2 * 16 + 5) * 4 = 148.
      std::size_t i = std::size_t(y * 16 + x) * 4;
      checker[i] = v;
      checker[i + 1] = v;
      checker[i + 2] = v;
      checker[i + 3] = 255;
    }
  auto& crate =
      meshObject("Crate", Mesh::box({1.5f, 1.5f, 1.5f}), {1, 0.7f, 0.35f, 1}, {4, 0.75f, 0});
  crate.material().texture = Texture::create("demo_checker", 16, 16, std::move(checker));
  auto& glass =
      meshObject("Glass", Mesh::box({3, 2, 0.1f}), {0.6f, 0.9f, 1, 0.35f}, {2.5f, 1, -4.5f});
  // An alpha of 0.35 has no effect on its own: the renderer blends a surface only when this flag
  // is set.
  glass.material().transparent = true;
  meshObject("Pillar", Mesh::cylinder(0.6f, 4), {0.85f, 0.85f, 0.8f, 1}, {-5, 2, 6});
  meshObject("Ball", Mesh::sphere(1), {0.9f, 0.9f, 0.2f, 1}, {6, 1, 7});
  // The backdrop fills the middle of the main camera's view, behind the UI quad.
  GameObject* backdrop = GameObject::create("Backdrop");
  backdrop->transform().setRotation(cam->transform().rotation());
  // The main camera looks at (0, 1, 2), so stepping back 3 units along its forward axis stays on
  // the centre line of the view.
  backdrop->transform().setPosition(Vec3{0, 1, 2} - cam->transform().forward() * 3.0f);
  auto& br = backdrop->addComponent<MeshRenderer>();
  br.setMesh(Mesh::box({3, 2, 0.3f}));
  br.material().color = {0.15f, 0.3f, 0.9f, 1};
  for (int i = 0; i < options.extraBoxes; ++i) {
    // t runs from 0 to just below 1, spreading the boxes from z = -20 towards 100. With 100 boxes,
    // number 50 has t = 0.5 and z = 40.
    float t = float(i) / float(std::max(1, options.extraBoxes));
    meshObject("Cone", Mesh::box({0.6f, 1.2f, 0.6f}), {0.95f, 0.4f, 0.1f, 1},
               {std::sin(t * 40) * 20 + 8, 0.6f, t * 120 - 20});
  }

  // Car: body plus four wheel children the vehicle layer turns and steers.
  GameObject* car = GameObject::create("Car");
  car->transform().setPosition({-1.5f, 0, -2});
  car->transform().setEulerAngles({0, 35, 0});
  meshObject("Body", Mesh::carBody(), {1, 1, 1, 1}, {0, 0.1f, 0}, &car->transform());
  // The four wheels share this one mesh, and so one upload to the GPU.
  auto wheel = Mesh::wheel();
  const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int i = 0; i < 4; ++i) {
    // Odd indices go to the right and the first two to the front: i = 2 gives (-0.85, 0.35, -1.3),
    // the rear left.
    Vec3 p{i % 2 ? 0.85f : -0.85f, 0.35f, i < 2 ? 1.35f : -1.3f};
    auto& w = meshObject(names[i], wheel, {1, 1, 1, 1}, p, &car->transform());
    if (i < 2) w.transform().setLocalEulerAngles({0, 20, 0});  // steered
  }

  GameObject* title = GameObject::create("Title");
  title->transform().setPosition({1, 4, 6});
  title->transform().setRotation(cam->transform().rotation());
  auto& text = title->addComponent<TextMesh>();
  text.setText("Velmorine");
  text.setSize(1.2f);
  text.setColor({1, 0.9f, 0.2f, 1});

  if (options.rain) {
    GameObject* rain = GameObject::create("Rain");
    // A child of the camera, so the rain moves along with the view.
    rain->transform().setParent(&cam->transform(), false);
    auto& p = rain->addComponent<ParticleSystem>();
    p.rate = 800;
    p.area = {20, 14, 20};
  }

  // Display layer: a quad at the screen centre and a label at the lower left.
  GameObject* quad = GameObject::create("UIQuad");
  quad->setLayer(ui);
  quad->transform().setPosition({0, 0, 0});
  auto& q = quad->addComponent<MeshRenderer>();
  q.setMesh(Mesh::quad(0.12f, 0.12f));
  q.material().color = {kDemoUiQuadColor[0], kDemoUiQuadColor[1], kDemoUiQuadColor[2], 1};
  q.material().unlit = true;
  GameObject* label = GameObject::create("UILabel");
  label->setLayer(ui);
  // The view's bottom edge is at y = -0.5, so this is 0.08 above it. At 16:9 the left edge is at
  // about x = -0.89.
  label->transform().setPosition({-0.8f, -0.42f, 0});
  auto& lt = label->addComponent<TextMesh>();
  lt.setText("GAS");
  lt.setSize(0.06f);
  lt.setAnchor(TextAnchor::MiddleLeft);
}

}  // namespace engine
