/*
 * Gives game code access to templates, text, asset files and scenes by name. Templates are built
 * by SceneLoader and scene changes are handed to Engine, while text and asset files are looked up
 * directly below the assets folder once plainRelative() has accepted the name.
 */
#include "engine/core/resources.hpp"

#include <fstream>
#include <sstream>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {
// Refuses "..", wherever it stands, so even "a..b" fails, as do an empty path and one that starts
// with '/'.
bool plainRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  return path.find("..") == std::string_view::npos;
}
}  // namespace

GameObject* Resources::instantiate(std::string_view templatePath, Vec3 position, Quat rotation) {
  Engine& engine = Engine::instance();
  // Building, naming and placing share one batch, and the failure path reaches endBatch() too, so
  // the calls stay paired.
  engine.beginBatch();
  GameObject* o = SceneLoader::buildTemplate(std::string(templatePath), nullptr);
  if (o) {
    o->setName(o->name() + "(Clone)");
    // Overrides the position and rotation that the template file gave its root; the scale from the
    // file stays.
    o->transform().setPosition(position);
    o->transform().setRotation(rotation);
  } else {
    log::error("template \"" + std::string(templatePath) + "\" not found or broken");
  }
  engine.endBatch();
  return o;
}

// Leaves the root at the pose written in the template file.
GameObject* Resources::instantiate(std::string_view templatePath) {
  Engine& engine = Engine::instance();
  engine.beginBatch();
  GameObject* o = SceneLoader::buildTemplate(std::string(templatePath), nullptr);
  if (o)
    o->setName(o->name() + "(Clone)");
  else
    log::error("template \"" + std::string(templatePath) + "\" not found or broken");
  engine.endBatch();
  return o;
}

bool Resources::templateExists(std::string_view templatePath) {
  // The first question about a template parses and caches it, so a later instantiate() does not
  // read the file again.
  return SceneLoader::templateExists(std::string(templatePath));
}

std::optional<std::string> Resources::loadText(std::string_view name) {
  if (!plainRelative(name)) return std::nullopt;
  // Binary mode hands the line endings over as they are in the file.
  std::ifstream in(DataPaths::assetsDir() / "text" / (std::string(name) + ".txt"),
                   std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<std::filesystem::path> Resources::findAsset(std::string_view relativePath) {
  if (!plainRelative(relativePath)) return std::nullopt;
  auto p = DataPaths::assetsDir() / std::string(relativePath);
  if (std::filesystem::exists(p)) return p;
  return std::nullopt;
}

void SceneManager::loadSceneAsync(std::string name) {
  Engine::instance().requestSceneLoad(std::move(name));
}
void SceneManager::loadScene(std::string name) { Engine::instance().loadSceneNow(std::move(name)); }
const std::string& SceneManager::activeSceneName() {
  return Engine::instance().activeScene().name();
}

}  // namespace engine
