#pragma once
// Builds scene objects from JSON data. A scene file (assets/scenes/NAME.json) is
//   { "objects": [ OBJECT, ... ] }
// and a template file (assets/templates/PATH.json) is one OBJECT:
//   { "name": "Checkpoint", "tag": "Untagged", "layer": "Default", "active": true,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//     "template": "Other/Template"    (optional: build that template here, then apply this node),
//     "components": [ { "type": "BoxCollider", "size": [1, 2, 1], ... }, ... ],
//     "children": [ OBJECT, ... ] }
// A field that refers to another object is { "ref": "Path/To/Object" }: a path of names from a
// root object of the same file ("./Child" and "../Sibling" are relative to the object itself).
// Errors (unknown component type or field, wrong value type, missing required field, unknown
// template, a template that includes itself, unresolvable reference) are logged in one line
// naming the file and the object, and that object is skipped; loading goes on. Input is bounded:
// files larger than kMaxFileBytes are refused, objects nest at most 64 deep, and one load builds
// at most kMaxObjects objects, templates included (the rest is skipped with one error).
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/math/quat.hpp"

namespace engine {

class GameObject;
class Scene;
class Transform;

// What one file being loaded shares between its objects.
class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }
  void addRoot(GameObject* root) { roots_.push_back(root); }
  // Resolves a reference path as seen from `self`; null when nothing matches.
  GameObject* resolve(GameObject& self, const std::string& path) const;
  void defer(std::function<void()> step) { deferred_.push_back(std::move(step)); }
  void runDeferred();
  void error(const GameObject* object, const std::string& message);
  int errorCount() const { return errors_; }
  std::string pathOf(const GameObject& object) const;

 private:
  std::string file_;
  std::vector<GameObject*> roots_;
  std::vector<std::function<void()>> deferred_;
  int errors_ = 0;
};

struct LoadReport {
  bool found = false;  // the file exists and is JSON of the right shape
  int objects = 0;     // objects built (skipped ones not counted)
  int components = 0;
  int errors = 0;
};

class SceneLoader {
 public:
  static constexpr std::size_t kMaxFileBytes = 64u << 20;
  static constexpr int kMaxObjects = 250'000;

  // Loads assets/scenes/NAME.json into `scene`, awakening the new objects at the end.
  static LoadReport loadScene(const std::string& name, Scene& scene);
  static LoadReport loadSceneFile(const std::filesystem::path& file, Scene& scene);
  // Loads scene data already read; `source` names it in errors.
  static LoadReport loadSceneDocument(const nlohmann::json& doc, const std::string& source,
                                      Scene& scene);
  // Builds a template (assets/templates/PATH.json) as a new root object; null when it is missing
  // or broken (logged). The caller wraps this in an engine batch.
  static GameObject* buildTemplate(const std::string& path, Transform* parent);
  static bool templateExists(const std::string& path);
  // Which root objects of a scene file are built, by name (all of them when unset): the game
  // leaves out what a load has no use for. Templates are not filtered.
  static void setRootFilter(std::function<bool(std::string_view name)> keep);
  // Component fields whose array or object values files keep as text until a component reads
  // them (see json_parse.hpp); a field's reader must take either form.
  static void deferField(const std::string& name);
  // Forgets cached template data (for tools that edit files while running).
  static void clearCache();
};

}  // namespace engine
