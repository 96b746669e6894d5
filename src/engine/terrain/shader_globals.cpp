/*
 * Holds two process-wide tables, one for colours and one for textures, that all the static methods
 * share. Setting a name again replaces its value, and the same name may exist in both tables.
 */
#include "engine/terrain/shader_globals.hpp"

namespace engine {

namespace {
// A function-local static is built on first use, so other static initialisers can already publish
// values.
std::map<std::string, Color>& colorTable() {
  static std::map<std::string, Color> table;
  return table;
}
std::map<std::string, GlobalTexture>& textureTable() {
  static std::map<std::string, GlobalTexture> table;
  return table;
}
}  // namespace

void ShaderGlobals::setColor(const std::string& name, Color color) { colorTable()[name] = color; }

void ShaderGlobals::setTexture(const std::string& name, GlobalTexture texture) {
  textureTable()[name] = std::move(texture);
}

// Uses find() rather than operator[], so asking for an unknown name adds no entry.
std::optional<Color> ShaderGlobals::color(const std::string& name) {
  auto it = colorTable().find(name);
  if (it == colorTable().end()) return std::nullopt;
  return it->second;
}

std::optional<GlobalTexture> ShaderGlobals::texture(const std::string& name) {
  auto it = textureTable().find(name);
  if (it == textureTable().end()) return std::nullopt;
  return it->second;
}

// These return the live tables, not copies: later calls to the setters or clear() show through the
// reference.
const std::map<std::string, Color>& ShaderGlobals::colors() { return colorTable(); }
const std::map<std::string, GlobalTexture>& ShaderGlobals::textures() { return textureTable(); }

void ShaderGlobals::clear() {
  colorTable().clear();
  textureTable().clear();
}

}  // namespace engine
