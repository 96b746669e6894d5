/*
 * Turns the collected GUI commands into ImGui geometry. endFrame() sorts them, emits an image, a
 * box or text for each, moves the vertices that command produced through its matrix, and finally
 * empties the list. It has to run before ImGui renders the frame.
 */
#include "engine/render/imgui_gui_backend.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "engine/render/gl_texture_cache.hpp"

namespace engine {
namespace {

// The conversion truncates: an alpha of 0.25 gives 63.75 and is stored as 63.
ImU32 toColor(Color c) {
  return IM_COL32(int(clamp01(c.r) * 255), int(clamp01(c.g) * 255), int(clamp01(c.b) * 255),
                  int(clamp01(c.a) * 255));
}

void drawText(ImDrawList* dl, ImFont* font, const GuiCommand& c) {
  if (c.text.empty()) return;
  float size = c.style.fontSize;
  const char* begin = c.text.data();
  const char* end = begin + c.text.size();
  ImVec2 ts = font->CalcTextSizeA(size, 1e9f, 0, begin, end);
  // Alignment counts in rows of three: 5 gives column 2 and row 1, so right-aligned and vertically
  // centred. A text 40 wide in a rect 100 wide starts at 0, 30 or 60 from the left edge.
  int col = int(c.style.alignment) % 3, row = int(c.style.alignment) / 3;
  float x = c.rect.x + (col == 0 ? 0 : col == 1 ? (c.rect.w - ts.x) * 0.5f : c.rect.w - ts.x);
  float y = c.rect.y + (row == 0 ? 0 : row == 1 ? (c.rect.h - ts.y) * 0.5f : c.rect.h - ts.y);
  dl->AddText(font, size, ImVec2(x, y), toColor(c.style.color), begin, end);
}

}  // namespace

void ImGuiGuiBackend::endFrame() {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // Stable, so commands of equal depth keep their submission order.
  std::stable_sort(commands_.begin(), commands_.end(),
                   [](const GuiCommand& a, const GuiCommand& b) { return a.depth > b.depth; });
  for (const GuiCommand& c : commands_) {
    // An index rather than a pointer, because the vertex buffer may reallocate as shapes are
    // added.
    int first = dl->VtxBuffer.Size;
    ImVec2 p0(c.rect.x, c.rect.y), p1(c.rect.x + c.rect.w, c.rect.y + c.rect.h);
    switch (c.kind) {
      case GuiCommandKind::Texture: {
        std::uint32_t id = GlTextureCache::get(c.texture);
        // Textures are stored with the image top at v = 1.
        if (id)
          dl->AddImage(reinterpret_cast<ImTextureID>(std::uintptr_t(id)), p0, p1, ImVec2(0, 1),
                       ImVec2(1, 0));
        break;
      }
      case GuiCommandKind::Label:
        if (c.style.background.a > 0) dl->AddRectFilled(p0, p1, toColor(c.style.background));
        drawText(dl, font_, c);
        break;
      case GuiCommandKind::Box:
        dl->AddRectFilled(p0, p1, toColor(c.style.background), 3.0f);
        dl->AddRect(p0, p1, toColor({1, 1, 1, 0.25f}), 3.0f);
        drawText(dl, font_, c);
        break;
    }
    // The shapes above are built axis-aligned, so the matrix is applied afterwards, to just the
    // vertices this command added.
    if (!c.matrix.isIdentity())
      for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImVec2& p = dl->VtxBuffer[i].pos;
        Vec2 q = c.matrix.apply({p.x, p.y});
        p = ImVec2(q.x, q.y);
      }
  }
  commands_.clear();
}

}  // namespace engine
