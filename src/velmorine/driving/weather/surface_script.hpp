#pragma once
// Picks a road surface's material once, when first active: the road marker on the parent object
// names the road, whose material type 0 means an opaque road ("surfaceMaterial") and any other
// value a road drawn with transparency ("surfaceAlphaMaterial"). The object's mesh renderer gets
// a private copy of that material.
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"

namespace velmorine {

class SurfaceScript : public engine::Component {
 public:
  void start() override;

  // The material chosen for a material type.
  static const char* materialFor(int materialType);
  // The material this surface took ("" before start, or when the marker was missing).
  const std::string& chosenMaterial() const { return chosen_; }

  // A material from assets/materials/NAME.json ({"color", "texture", "transparent", "tiling"});
  // nothing (logged) when it is missing or not an object.
  static std::optional<engine::Material> loadMaterial(const std::string& name);

  static void registerType();

 private:
  std::string chosen_;
};

}  // namespace velmorine
