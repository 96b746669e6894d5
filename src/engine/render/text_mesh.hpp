#pragma once
// 3D text on a scene object: drawn in the object's x-y plane facing -z, `size` world units per
// line, placed by `anchor` around the object's origin. Setting a field rebuilds the glyphs at the
// next draw; headless runs keep the values and build nothing.
// Scene data fields: "text", "color", "size", "anchor" (UpperLeft … LowerRight).
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/gui/gui_skin.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

class TextMesh : public Component {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text);
  Color color() const { return color_; }
  void setColor(Color c);
  float size() const { return size_; }
  void setSize(float size);
  TextAnchor anchor() const { return anchor_; }
  void setAnchor(TextAnchor a);

  // The glyph quads for the current values (built on demand; empty without a font).
  const Mesh& mesh() const;
  // Bumped on every change of the shown text or look.
  unsigned version() const { return version_; }

  static std::vector<TextMesh*> allTexts();
  void onEnable() override;
  void onDisable() override;
  ~TextMesh() override;

 private:
  std::string text_;
  Color color_ = Color::white();
  float size_ = 1;
  TextAnchor anchor_ = TextAnchor::MiddleCenter;
  unsigned version_ = 1;
  mutable unsigned builtVersion_ = 0;
  mutable Mesh mesh_;
};

}  // namespace engine
