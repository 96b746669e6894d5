/*
 * Keeps enabled texts in a shared list and builds their glyph meshes lazily. Setters bump version_
 * only when a value really changes. mesh() compares it with the version it last built from and
 * rebuilds on a difference.
 */
#include "engine/render/text_mesh.hpp"

#include <cmath>

#include "engine/render/component_list.hpp"
#include "engine/render/font_atlas.hpp"

namespace engine {

// The list holds raw pointers, so a text destroyed while still enabled must leave it here.
TextMesh::~TextMesh() { ComponentList<TextMesh>::remove(this); }
void TextMesh::onEnable() { ComponentList<TextMesh>::add(this); }
void TextMesh::onDisable() { ComponentList<TextMesh>::remove(this); }

std::vector<TextMesh*> TextMesh::allTexts() {
  std::vector<TextMesh*> out;
  for (auto* t : ComponentList<TextMesh>::all())
    if (t->isActiveAndEnabled()) out.push_back(t);
  return out;
}

void TextMesh::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  ++version_;
}

void TextMesh::setColor(Color c) {
  if (c == color_) return;
  color_ = c;
  ++version_;
}

void TextMesh::setSize(float size) {
  // A zero, negative or non-finite size is ignored and the old one stays.
  if (!std::isfinite(size) || size <= 0 || size == size_) return;
  size_ = size;
  ++version_;
}

void TextMesh::setAnchor(TextAnchor a) {
  if (a == anchor_) return;
  anchor_ = a;
  ++version_;
}

const Mesh& TextMesh::mesh() const {
  // builtVersion_ starts at 0 and version_ at 1, so the first call builds. Changing text and
  // colour before it gives version 3 but still one build.
  if (builtVersion_ != version_) {
    builtVersion_ = version_;
    mesh_.vertices.clear();
    mesh_.indices.clear();
    if (const FontAtlas* atlas = FontAtlas::get())
      atlas->buildText(mesh_, text_, size_, anchor_, color_);
    else
      mesh_.changed();
  }
  return mesh_;
}

}  // namespace engine
