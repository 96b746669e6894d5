/*
 * Turns skin JSON into style tables and hands out shared skins by name. Loading reads the file,
 * parses it into a fresh skin and caches the outcome, while parsing stops at the first invalid
 * member and returns no partial skin. Style lookups then work on the finished skin's map, with the
 * label style as fallback.
 */
#include "engine/gui/gui_skin.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

constexpr std::pair<std::string_view, TextAnchor> kAnchors[] = {
    {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight},
};

bool readColor(const nlohmann::json& j, Color& out, std::string& error, const std::string& where) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
    error = where + ": colour must be an array of 3 or 4 numbers";
    return false;
  }
  // Alpha starts at 1, so a three-number colour is opaque: [1, 0.5, 0] gives (1, 0.5, 0, 1).
  // Out-of-range numbers are clamped rather than rejected, so 1.5 becomes 1.
  float v[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      error = where + ": colour must be an array of 3 or 4 numbers";
      return false;
    }
    v[i] = clamp01(j[i].get<float>());
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

// Members absent from the JSON leave the style as passed in, so the caller supplies the defaults.
// A failure can leave it partly updated, and parse discards the whole skin then.
bool readStyle(const nlohmann::json& j, GuiTextStyle& s, std::string& error,
               const std::string& where) {
  if (!j.is_object()) {
    error = where + ": a style must be an object";
    return false;
  }
  if (auto it = j.find("fontSize"); it != j.end()) {
    if (!it->is_number() || it->get<float>() <= 0 || it->get<float>() > 512) {
      error = where + ": fontSize must be a number in 1..512";
      return false;
    }
    s.fontSize = it->get<float>();
  }
  if (auto it = j.find("color"); it != j.end() && !readColor(*it, s.color, error, where))
    return false;
  if (auto it = j.find("background"); it != j.end() && !readColor(*it, s.background, error, where))
    return false;
  if (auto it = j.find("alignment"); it != j.end()) {
    // The type is tested first because converting a non-string would throw; a wrong type is
    // reported like an unknown name.
    auto a = it->is_string() ? textAnchorFromName(it->get<std::string>()) : std::nullopt;
    if (!a) {
      error = where + ": unknown alignment";
      return false;
    }
    s.alignment = *a;
  }
  return true;
}

}  // namespace

std::optional<TextAnchor> textAnchorFromName(std::string_view name) {
  for (auto& [n, a] : kAnchors)
    if (n == name) return a;
  return std::nullopt;
}

GuiSkin::GuiSkin() : name_("default") {
  box.alignment = TextAnchor::MiddleCenter;
  box.background = {0, 0, 0, 0.6f};
}

const GuiSkin* GuiSkin::defaultSkin() {
  static const GuiSkin skin;
  return &skin;
}

const GuiTextStyle* GuiSkin::findStyle(std::string_view styleName) const {
  auto it = styles_.find(styleName);
  return it == styles_.end() ? nullptr : &it->second;
}

const GuiTextStyle& GuiSkin::style(std::string_view styleName) const {
  const GuiTextStyle* s = findStyle(styleName);
  return s ? *s : label;
}

std::optional<GuiSkin> GuiSkin::parse(std::string_view json, std::string name, std::string& error) {
  // With exceptions turned off, malformed text yields a discarded value that the next check
  // catches.
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  GuiSkin skin(std::move(name));
  if (auto it = j.find("box"); it != j.end() && !readStyle(*it, skin.box, error, "box"))
    return std::nullopt;
  // The label has to be read before the named styles, since each of them starts as a copy of it.
  // With a label fontSize of 20, a style that sets only a colour also gets size 20.
  if (auto it = j.find("label"); it != j.end() && !readStyle(*it, skin.label, error, "label"))
    return std::nullopt;
  if (auto it = j.find("styles"); it != j.end()) {
    if (!it->is_object()) {
      error = "styles must be an object";
      return std::nullopt;
    }
    for (auto& [key, value] : it->items()) {
      GuiTextStyle s = skin.label;
      if (!readStyle(value, s, error, "style " + key)) return std::nullopt;
      skin.styles_[key] = s;
    }
  }
  return skin;
}

// The lock is held through the file read, so a second thread asking for the same name waits and
// then gets the cached result.
const GuiSkin* GuiSkin::load(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<GuiSkin>, std::less<>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second.get();
  auto path = DataPaths::assetsDir() / "skins" / (std::string(name) + ".json");
  std::unique_ptr<GuiSkin> result;
  std::ifstream in(path);
  // A name containing ".." is reported as not found even if such a file exists, which keeps
  // lookups from climbing out of the skins folder.
  if (!in || name.find("..") != std::string_view::npos) {
    log::error("GUI skin not found: " + path.string());
  } else {
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (auto skin = parse(ss.str(), std::string(name), error))
      result = std::make_unique<GuiSkin>(std::move(*skin));
    else
      log::error("GUI skin " + path.string() + ": " + error);
  }
  const GuiSkin* out = result.get();
  // Failures are cached as null as well: a bad skin is logged once, and correcting its file has no
  // effect until the program restarts. The unique_ptr keeps each skin's address stable as the map
  // grows.
  cache.emplace(std::string(name), std::move(result));
  return out;
}

}  // namespace engine
