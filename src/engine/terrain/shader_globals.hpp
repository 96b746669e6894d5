#pragma once
// Values published to every shader by name ("_Color0", "_Bump0", ...): colours and textures. The
// renderer reads them when it draws; tools and tests read them back. Main thread only.
#include <map>
#include <optional>
#include <string>

#include "engine/math/vec.hpp"

namespace engine {

// A texture as the shader-globals table knows it: a named resource, or a blank texture of a size
// (empty name) that the renderer creates when it first needs it.
struct GlobalTexture {
  std::string name;
  int width = 0;
  int height = 0;
  bool blank() const { return name.empty(); }
  static GlobalTexture blankOfSize(int width, int height) { return {"", width, height}; }
  bool operator==(const GlobalTexture&) const = default;
};

class ShaderGlobals {
 public:
  static void setColor(const std::string& name, Color color);
  static void setTexture(const std::string& name, GlobalTexture texture);
  static std::optional<Color> color(const std::string& name);
  static std::optional<GlobalTexture> texture(const std::string& name);
  static const std::map<std::string, Color>& colors();
  static const std::map<std::string, GlobalTexture>& textures();
  static void clear();
};

}  // namespace engine
