#pragma once
// A GUI skin: named text styles (font size, colour, alignment) plus the styles used by boxes and
// by labels whose style is not in the skin. Skins load by name from assets/skins/NAME.json:
//
//   { "styles": { "SpeedoText": { "fontSize": 18, "color": [1, 1, 1, 1], "alignment":
//   "MiddleCenter" } },
//     "box":   { "fontSize": 12, "color": [1, 1, 1, 1], "alignment": "MiddleCenter",
//                "background": [0, 0, 0, 0.6] },
//     "label": { "fontSize": 12, "color": [1, 1, 1, 1], "alignment": "UpperLeft" } }
//
// Every member is optional; colours are 3 or 4 numbers in 0..1.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/vec.hpp"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// "MiddleCenter" etc.; nullopt for an unknown name.
std::optional<TextAnchor> textAnchorFromName(std::string_view name);

struct GuiTextStyle {
  float fontSize = 12;
  Color color = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color background{0, 0, 0, 0};  // fill behind the text; boxes use it
  bool operator==(const GuiTextStyle&) const = default;
};

class GuiSkin {
 public:
  GuiSkin();
  explicit GuiSkin(std::string name) : GuiSkin() { name_ = std::move(name); }

  // The skin assets/skins/NAME.json, cached. Missing or malformed files log one line naming the
  // file and the problem, and give nullptr.
  static const GuiSkin* load(std::string_view name);
  // Parses skin JSON; on failure returns nullopt and sets `error` to a one-line reason.
  static std::optional<GuiSkin> parse(std::string_view json, std::string name, std::string& error);
  // The skin used while none is set.
  static const GuiSkin* defaultSkin();

  const std::string& name() const { return name_; }
  // The named style, or nullptr.
  const GuiTextStyle* findStyle(std::string_view styleName) const;
  // The named style, or the label style when the skin has none of that name.
  const GuiTextStyle& style(std::string_view styleName) const;
  void setStyle(std::string styleName, GuiTextStyle s) { styles_[std::move(styleName)] = s; }

  GuiTextStyle box;
  GuiTextStyle label;

 private:
  std::string name_;
  std::map<std::string, GuiTextStyle, std::less<>> styles_;
};

}  // namespace engine
