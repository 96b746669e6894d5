#include "velmorine/driving/replay/ghost_car.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/render_poses.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/replay/best_runs.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/player_options.hpp"

namespace velmorine {
namespace {

// Copies the look of `from`'s subtree under `to`: every mesh, with see-through materials.
void copyLook(const engine::GameObject& from, engine::GameObject& to, int layer) {
  if (const auto* look = from.getComponent<engine::MeshRenderer>()) {
    auto& copy = to.addComponent<engine::MeshRenderer>();
    // Built when first drawn, as the car's own is (never in a run without a window).
    copy.setMeshSource([source = engine::Ref<engine::MeshRenderer>(
                            const_cast<engine::MeshRenderer*>(look))]() mutable {
      return source ? source->mesh() : std::shared_ptr<engine::Mesh>();
    });
    copy.materials = look->materials;
    for (engine::Material& m : copy.materials) {
      m.transparent = true;
      m.color.a *= GhostCar::kOpacity;
    }
    copy.castShadows = false;
  }
  for (engine::Transform* child : from.transform().children()) {
    engine::GameObject& part = child->gameObject();
    if (!part.activeSelf()) continue;
    engine::GameObject* made = engine::GameObject::create(part.name());
    made->setLayer(layer);
    made->transform().setParent(&to.transform(), false);
    made->transform().setLocalPosition(child->localPosition());
    made->transform().setLocalRotation(child->localRotation());
    made->transform().setLocalScale(child->localScale());
    copyLook(part, *made, layer);
  }
}

}  // namespace

GhostCar* GhostCar::attachBest(const engine::GameObject& car) {
  GameManager& game = GameManager::instance();
  if (game.gameType != GameManager::GameType::NONE) return nullptr;  // missions only
  if (!PlayerOptions::ghostShown()) return nullptr;
  const Level level = game.getCurrentLevel();
  const std::string name = Registry::getSelectedVehicle();
  if (PlayerOptions::ghostFromBoard())
    for (engine::EngineModule* module : engine::Engine::instance().modules())
      if (const auto* board = dynamic_cast<const GhostSource*>(module))
        if (std::vector<GhostPose> poses = board->boardGhost(name, level.id); !poses.empty())
          return create(car, std::move(poses));
  const std::optional<Replay> best = BestRuns::best(name, level.id);
  if (!best || best->poses.empty()) return nullptr;
  return create(car, best->poses);
}

GhostCar* GhostCar::create(const engine::GameObject& car, std::vector<GhostPose> poses) {
  const int layer = engine::Layers::index(kLayer);
  engine::GameObject* root = engine::GameObject::create("Ghost");
  root->setLayer(layer);
  root->transform().setPosition(car.transform().position());
  root->transform().setRotation(car.transform().rotation());
  copyLook(car, *root, layer);
  // The chase camera draws the layers a race scene names; the ghost's is added to it.
  if (engine::GameObject* eye = engine::GameObject::findWithTag("MainCamera"))
    if (auto* camera = eye->getComponent<engine::Camera>())
      camera->cullingMask |= engine::Layers::bit(layer);
  GhostCar& ghost = root->addComponent<GhostCar>();
  ghost.poses_ = std::move(poses);
  return &ghost;
}

GhostPose GhostCar::poseAt(const std::vector<GhostPose>& poses, float t) {
  if (poses.empty()) return {};
  if (t <= poses.front().time) return poses.front();
  if (t >= poses.back().time) return poses.back();
  const auto next = std::upper_bound(poses.begin(), poses.end(), t,
                                     [](float v, const GhostPose& p) { return v < p.time; });
  const GhostPose& b = *next;
  const GhostPose& a = *(next - 1);
  const float span = b.time - a.time;
  const float f = span > 0 ? (t - a.time) / span : 1.0f;
  return {t, engine::lerp(a.position, b.position, f), engine::slerp(a.rotation, b.rotation, f)};
}

void GhostCar::lateUpdate() {
  // The moment the player's car shows: its last physics step, or in a window a fraction of the
  // way from the step before to that one.
  const engine::Engine::ClockState clock = engine::Engine::instance().clockState();
  double moment = clock.fixedTime;
  if (engine::RenderPoses::enabled())
    moment -= (1.0 - engine::RenderPoses::fraction()) * engine::Time::kFixedDeltaTime;
  const float t = static_cast<float>(moment) - RaceSession::of(*this).gameStartTime;
  // On the grid the recorded times are kept on, so a repair's two poses (before and after the
  // car was moved) are told apart exactly.
  const GhostPose p = poseAt(poses_, std::round(t / GhostPose::kTimeStep) * GhostPose::kTimeStep);
  transform().setPosition(p.position);
  transform().setRotation(p.rotation);
}

}  // namespace velmorine
