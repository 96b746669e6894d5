/*
 * Turns JSON into live scene objects. Text is read and parsed, then a Builder creates each node's
 * object, applies its header and components and descends into its children. A node that names a
 * template first gets that template's object, built by the same Builder, and is then applied on
 * top of it. Each scene and each template instance has its own LoadContext, whose deferred steps
 * run once its objects exist. Parsed templates stay in one cache shared by later loads, and builds
 * hold pointers into it, so it must not be cleared during a build.
 */
#include "engine/core/scene_loader.hpp"

#include <algorithm>
#include <map>
#include <sstream>

#include "engine/core/component_registry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/json_parse.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/file_reader.hpp"
#include "engine/platform/log.hpp"

namespace engine {

// ---- LoadContext ----

std::string LoadContext::pathOf(const GameObject& object) const {
  // Names are put in front while walking up: from a wheel the path grows as "Wheel", "Body/Wheel",
  // "Car/Body/Wheel". The walk goes to the real root, so for a template built under a parent it
  // includes names from outside the template.
  std::string path = object.name();
  for (const Transform* t = object.transform().parent(); t; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

// Counts the error in this context only; the loader adds errorCount() to its report after the
// deferred steps. Code that logs directly must raise report.errors itself, and doing both would
// count one error twice. A null object is shown as "?".
void LoadContext::error(const GameObject* object, const std::string& message) {
  ++errors_;
  log::error(file_ + ": object \"" + (object ? pathOf(*object) : std::string("?")) +
             "\": " + message);
}

namespace {
// Empty parts are dropped, so "Car//Body/" gives the same two names as "Car/Body".
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(path);
  while (std::getline(in, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}
}  // namespace

// An absolute path picks its root by the first part, then both kinds descend one name at a time.
// There is no backtracking: the first live root with the name is used even if a later one of the
// same name would match the rest.
GameObject* LoadContext::resolve(GameObject& self, const std::string& path) const {
  auto parts = splitPath(path);
  bool relative = path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0 || path == ".";
  Transform* at = nullptr;
  std::size_t i = 0;
  if (relative) {
    at = &self.transform();
  } else {
    if (parts.empty()) return nullptr;
    for (GameObject* root : roots_)
      if (!root->isDestroyed() && root->name() == parts[0]) {
        at = &root->transform();
        break;
      }
    // A template's references may also start below its single root.
    if (!at && roots_.size() == 1) {
      // No part has been used up yet, so the walk starts at index 0. With the single root "Car",
      // "Body/Wheel" looks for Body under Car, while "Car/Body" matches the root by name and goes
      // on from index 1.
      at = &roots_[0]->transform();
      i = 0;
    } else {
      i = 1;
    }
    if (!at) return nullptr;
  }
  for (; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      // Stepping above a root makes the whole reference fail.
      at = at->parent();
      if (!at) return nullptr;
      continue;
    }
    at = at->find(parts[i]);
    if (!at) return nullptr;
  }
  return at->gameObject().isDestroyed() ? nullptr : &at->gameObject();
}

void LoadContext::runDeferred() {
  // The list is moved out before the loop, so a step that defers another one does not change the
  // vector being walked. Such a new step stays in deferred_ until the next call.
  auto steps = std::move(deferred_);
  deferred_.clear();
  for (auto& s : steps) s();
}

// ---- building objects ----

namespace {

// A null value records a path that could not be loaded. Map entries keep their address when others
// are added, which matters because nested templates are inserted while an outer one is still being
// read.
std::map<std::string, nlohmann::json>& templateCache() {
  static std::map<std::string, nlohmann::json> cache;
  return cache;
}

std::filesystem::path templateFile(const std::string& path) {
  return DataPaths::assetsDir() / "templates" / (path + ".json");
}

// What scene files are parsed with: the deferred fields and the root filter.
JsonParseOptions& sceneParsing() {
  static JsonParseOptions options;
  return options;
}

// What template files are parsed with: the deferred fields alone.
JsonParseOptions& templateParsing() {
  static JsonParseOptions options;
  return options;
}

// Whether a root node passes the filter (a node without a plain name always does).
bool keepRoot(const nlohmann::json& node) {
  // The filter is checked on the parsed nodes too, since a document handed straight to
  // loadSceneDocument need not have been parsed with these options.
  const auto& keep = sceneParsing().keepItem;
  if (!keep || !node.is_object()) return true;
  auto name = node.find("name");
  return name == node.end() || !name->is_string() || keep(name->get_ref<const std::string&>());
}

// Keeps names below the folder they are joined to: empty names, a leading slash and any ".." part
// are refused, while subfolders such as "Tracks/One" pass.
bool safeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (auto& p : splitPath(path))
    if (p == "..") return false;
  return true;
}

// Parses a JSON file; null json and a logged line when it is missing, too large or malformed.
nlohmann::json readJson(const std::filesystem::path& file, bool logMissing,
                        const JsonParseOptions& options) {
  // With an error code the existence check does not throw; a failed check counts as a missing
  // file.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    if (logMissing) log::error(file.string() + ": file not found");
    return nullptr;
  }
  std::string problem;
  auto text = readFileLimited(file, SceneLoader::kMaxFileBytes, problem);
  if (!text) {
    log::error(file.string() + ": " + problem);
    return nullptr;
  }
  auto doc = parseJson(*text, options);
  if (!doc) {
    log::error(file.string() + ": not valid JSON");
    return nullptr;
  }
  return std::move(*doc);
}

// Reads a template at most once until the cache is cleared, failures included, so a broken file
// logs its problem once and not for every use. The returned pointer lives in the cache.
const nlohmann::json* loadTemplateData(const std::string& path) {
  auto& cache = templateCache();
  if (auto it = cache.find(path); it != cache.end())
    return it->second.is_null() ? nullptr : &it->second;
  nlohmann::json doc;
  // A missing file is not logged here, because templateExists may ask about one legitimately;
  // buildInner names the object that wanted it.
  if (safeRelative(path)) doc = readJson(templateFile(path), false, templateParsing());
  if (!doc.is_null() && !doc.is_object()) {
    log::error(templateFile(path).string() + ": a template must be one object");
    doc = nullptr;
  }
  auto& slot = cache[path];
  slot = std::move(doc);
  return slot.is_null() ? nullptr : &slot;
}

// State of one load. Nested templates use the same Builder, so the object limit, the depth and the
// list of open templates hold across file boundaries.
struct Builder {
  LoadReport& report;
  int depth = 0;
  int built = 0;                       // objects made by this load, templates included
  bool overBudget = false;             // the object limit was reached (logged once)
  std::vector<std::string> expanding;  // templates being built, outermost first

  // An absent key counts as success and leaves `out` alone, so a caller can fill it with the
  // current value first. A wrong shape returns false, also without touching `out`.
  static bool readVec3(const nlohmann::json& node, const char* key, Vec3& out) {
    auto it = node.find(key);
    if (it == node.end()) return true;
    if (!it->is_array() || it->size() != 3) return false;
    for (auto& n : *it)
      if (!n.is_number()) return false;
    out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return true;
  }

  // Applies name, tag, layer and transform of `node` to `o`; false on a bad value.
  bool applyHeader(const nlohmann::json& node, GameObject& o, LoadContext& ctx) {
    // Lists the keys handled elsewhere as well, since a key outside this set rejects the object;
    // that way a misspelt key is reported instead of ignored. "comment" is accepted and has no
    // effect.
    static const std::set<std::string> known = {"name",       "tag",      "layer",  "active",
                                                "position",   "rotation", "scale",  "template",
                                                "components", "children", "comment"};
    for (auto& [key, value] : node.items())
      if (!known.contains(key)) {
        ctx.error(&o, "unknown key \"" + key + "\"");
        return false;
      }
    if (auto it = node.find("name"); it != node.end()) {
      if (!it->is_string()) return ctx.error(&o, "\"name\" must be a text"), false;
      o.setName(it->get<std::string>());
    }
    if (auto it = node.find("tag"); it != node.end()) {
      if (!it->is_string()) return ctx.error(&o, "\"tag\" must be a text"), false;
      o.setTag(it->get<std::string>());
    }
    if (auto it = node.find("layer"); it != node.end()) {
      if (it->is_string()) {
        int layer = Layers::index(it->get<std::string>());
        if (layer < 0) return ctx.error(&o, "no free layer"), false;
        o.setLayer(layer);
      } else if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) {
        o.setLayer(it->get<int>());
      } else {
        return ctx.error(&o, "\"layer\" must be a layer name"), false;
      }
    }
    // Starting from the current values lets a node override only what it names: over a template at
    // [0, 2, 0], a node with just "scale" keeps that position.
    Vec3 pos = o.transform().localPosition(), rot = o.transform().localEulerAngles(),
         scl = o.transform().localScale();
    bool hasRot = node.contains("rotation");
    if (!readVec3(node, "position", pos) || !readVec3(node, "rotation", rot) ||
        !readVec3(node, "scale", scl)) {
      ctx.error(&o, "position, rotation and scale must be [x, y, z]");
      return false;
    }
    o.transform().setLocalPosition(pos);
    // Set only when given. Writing back the Euler angles read above would send a template's
    // rotation through a conversion that can alter it slightly.
    if (hasRot) o.transform().setLocalRotation(Quat::euler(rot));
    o.transform().setLocalScale(scl);
    return true;
  }

  // Adds to whatever components a template already gave the object. The component is created
  // before its fields are read, so on failure it is already attached; the caller then destroys the
  // whole object.
  bool addComponents(const nlohmann::json& node, GameObject& o, LoadContext& ctx) {
    auto it = node.find("components");
    if (it == node.end()) return true;
    if (!it->is_array()) return ctx.error(&o, "\"components\" must be an array"), false;
    for (auto& data : *it) {
      if (!data.is_object() || !data.contains("type") || !data["type"].is_string()) {
        ctx.error(&o, "a component needs a \"type\" name");
        return false;
      }
      std::string typeName = data["type"].get<std::string>();
      const ComponentType* type = ComponentRegistry::find(typeName);
      if (!type) {
        ctx.error(&o, "unknown component type \"" + typeName + "\"");
        return false;
      }
      Component& c = type->create(o);
      FieldReader reader(data, ctx, o);
      if (type->readFields) type->readFields(c, reader);
      if (!reader.ok()) return false;
      // The return inside the loop means only the first unknown field is reported.
      for (auto& unknown : reader.unknownFields()) {
        ctx.error(&o, typeName + ": unknown field \"" + unknown + "\"");
        return false;
      }
      ++report.components;
    }
    return true;
  }

  // Builds one node (and its children) under `parent`; null when the node was skipped.
  GameObject* build(const nlohmann::json& node, Transform* parent, LoadContext& ctx, Scene* scene) {
    // `built` is never lowered, not even when an object is later destroyed, so the limit bounds
    // the work done and not just what remains.
    if (built >= SceneLoader::kMaxObjects) {
      if (!overBudget) {
        overBudget = true;
        log::error(ctx.file() + ": more than " + std::to_string(SceneLoader::kMaxObjects) +
                   " objects (with its templates); the rest is not built");
        ++report.errors;
      }
      return nullptr;
    }
    // A template instance takes two levels, one for the node and one for the template's own root.
    // A node at level 3 has that root built at level 4, and the root's children at level 5.
    if (++depth > 64) {
      --depth;
      log::error(ctx.file() + ": objects nested deeper than 64 levels");
      ++report.errors;
      return nullptr;
    }
    GameObject* o = buildInner(node, parent, ctx, scene);
    --depth;
    return o;
  }

  GameObject* buildInner(const nlohmann::json& node, Transform* parent, LoadContext& ctx,
                         Scene* scene) {
    if (!node.is_object()) {
      ctx.error(nullptr, "an object must be a JSON object");
      return nullptr;
    }
    GameObject* o = nullptr;
    if (auto t = node.find("template"); t != node.end()) {
      if (!t->is_string()) {
        ctx.error(nullptr, "\"template\" must be a path");
        return nullptr;
      }
      o = buildTemplateObject(t->get<std::string>(), parent, ctx, scene);
      if (!o) {
        std::string name = node.contains("name") && node["name"].is_string()
                               ? node["name"].get<std::string>()
                               : "?";
        const std::string path = t->get<std::string>();
        // Asking again costs only a cache lookup. The path is still in `expanding` only when it is
        // being built further out, as when A contains B and B contains A, so that test tells a
        // cycle from another failure.
        std::string why = !loadTemplateData(path) ? "unknown template \"" + path + "\""
                          : std::find(expanding.begin(), expanding.end(), path) != expanding.end()
                              ? "template \"" + path + "\" includes itself"
                              : "template \"" + path + "\" could not be built";
        // Once the object limit is reached its single message stands for all nodes that follow.
        if (!overBudget) {
          log::error(ctx.file() + ": object \"" + name + "\": " + why);
          ++report.errors;
        }
        return nullptr;
      }
    } else {
      o = scene->createObject("GameObject");
      if (parent) o->transform().setParent(parent, false);
      // Counted only where an object is really created; for a template node the nested build has
      // counted it already.
      ++report.objects;
      ++built;
    }
    // Registered before it is known to succeed; resolve() passes over roots that were destroyed.
    if (!parent) ctx.addRoot(o);
    bool ok = applyHeader(node, *o, ctx) && addComponents(node, *o, ctx);
    if (ok) {
      if (auto ch = node.find("children"); ch != node.end()) {
        if (!ch->is_array()) {
          ctx.error(o, "\"children\" must be an array");
          ok = false;
        } else {
          // The result is ignored on purpose: a bad child is dropped alone and its parent and
          // siblings stay.
          for (auto& child : *ch) build(child, &o->transform(), ctx, scene);
        }
      }
    }
    if (ok) {
      // Applied last, after the components and children are in place.
      if (auto a = node.find("active"); a != node.end()) {
        if (a->is_boolean())
          o->setActive(a->get<bool>());
        else
          ok = (ctx.error(o, "\"active\" must be true or false"), false);
      }
    }
    if (!ok) {
      // Takes the children built so far with it, since they hang below this object.
      GameObject::destroy(o);
      return nullptr;
    }
    return o;
  }

  GameObject* buildTemplateObject(const std::string& path, Transform* parent, LoadContext&,
                                  Scene* scene) {
    const nlohmann::json* data = loadTemplateData(path);
    if (!data) return nullptr;
    // A template that contains itself, directly or through others, would never end.
    if (std::find(expanding.begin(), expanding.end(), path) != expanding.end()) return nullptr;
    // A template resolves its references within itself.
    auto ctx = std::make_shared<LoadContext>(templateFile(path).string());
    // Pushed and popped around the build alone, so using a template twice side by side is not
    // taken for a cycle.
    expanding.push_back(path);
    GameObject* o = build(*data, parent, *ctx, scene);
    expanding.pop_back();
    if (o && parent) ctx->addRoot(o);  // build() registers parentless roots itself
    // Runs before the outer node is applied, so the template's steps see its own names and
    // children, not the overrides or additions of the node using it.
    ctx->runDeferred();
    report.errors += ctx->errorCount();
    return o;
  }
};

}  // namespace

LoadReport SceneLoader::loadSceneFile(const std::filesystem::path& file, Scene& scene) {
  auto doc = readJson(file, true, sceneParsing());
  if (doc.is_null()) return {};
  return loadSceneDocument(doc, file.string(), scene);
}

LoadReport SceneLoader::loadSceneDocument(const nlohmann::json& doc, const std::string& source,
                                          Scene& scene) {
  LoadReport report;
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    log::error(source + ": a scene is {\"objects\": [...]}");
    return report;
  }
  report.found = true;
  Engine& engine = Engine::instance();
  // Everything up to endBatch() is one batch, deferred steps included, so the new objects awaken
  // with those steps already done.
  engine.beginBatch();
  LoadContext ctx(source);
  Builder builder{report, 0, 0, false, {}};
  for (auto& node : doc["objects"])
    if (keepRoot(node)) builder.build(node, nullptr, ctx, &scene);
  // Must come before errorCount() is read, as a deferred step can report errors too.
  ctx.runDeferred();
  report.errors += ctx.errorCount();
  engine.endBatch();
  return report;
}

LoadReport SceneLoader::loadScene(const std::string& name, Scene& scene) {
  if (!safeRelative(name)) {
    log::error("scene name \"" + name + "\" is not a plain name");
    return {};
  }
  return loadSceneFile(DataPaths::assetsDir() / "scenes" / (name + ".json"), scene);
}

// The object limit starts afresh for each call. Without a parent the object goes into the active
// scene.
GameObject* SceneLoader::buildTemplate(const std::string& path, Transform* parent) {
  LoadReport report;
  Builder builder{report, 0, 0, false, {}};
  LoadContext unused(path);
  Scene& scene = parent ? parent->gameObject().scene() : Engine::instance().activeScene();
  return builder.buildTemplateObject(path, parent, unused, &scene);
}

// Loads and caches the whole template, so a file added after a negative answer is not noticed
// until clearCache().
bool SceneLoader::templateExists(const std::string& path) {
  return loadTemplateData(path) != nullptr;
}

void SceneLoader::setRootFilter(std::function<bool(std::string_view name)> keep) {
  sceneParsing().keepItem = std::move(keep);
}

// Affects only files parsed afterwards; templates already cached keep the form they were parsed
// in.
void SceneLoader::deferField(const std::string& name) {
  sceneParsing().deferred.insert(name);
  templateParsing().deferred.insert(name);
}

void SceneLoader::clearCache() { templateCache().clear(); }

}  // namespace engine
