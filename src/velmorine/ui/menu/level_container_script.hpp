#pragma once
// Level selection entries. A level k is open when k is 0 or the selected car's level k-1 holds a
// star. LevelContainerScript shows the type icon and name (or a lock) and a row of stars;
// MissionObjectScript is a mission object tapped through its icon (MenuIconScript) or its pulsing
// background (MissionBackgroundScript).
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/level.hpp"
#include "velmorine/ui/menu/ui_element.hpp"

namespace velmorine {

// Stars of the selected car's level `levelId` (0 when none).
int selectedCarLevelStars(int levelId);

class LevelContainerScript : public UIElement {
 public:
  engine::Ref<engine::MeshRenderer> typeIcon;
  std::string checkpointIocn, jumpIcon, lapIcon, raceIcon, lockedIcon;  // texture names
  std::vector<engine::Ref<engine::MeshRenderer>> starIcons;
  std::string blackStarIcon, yellowStarIcon;
  engine::Ref<engine::TextMesh> titleText;
  int levelIndex = 0;
  bool isOpen = false;
  const Level* level = nullptr;

  void onEnable() override;
  void Click() override;
};

class MissionObjectScript : public engine::Component {
 public:
  int levelId = 0;
  engine::Ref<engine::TextMesh> iconTitle;
  engine::Ref<engine::MeshRenderer> icon, background;
  const Level* levelObject = nullptr;

  // The object's name read as a whole number, 0 when it is not one.
  static int idFromName(const std::string& name);

  void start() override;
  void startMission();
  void setMaterial(const engine::Material& material);
  void setBackground(const engine::Material& material);
  void setName(const std::string& name);
};

class MenuIconScript : public UIElement {
 public:
  void Click() override;
};

class MissionBackgroundScript : public UIElement {
 public:
  engine::MeshRenderer* iconMeshRenderer = nullptr;
  engine::Transform* iconTransform = nullptr;
  engine::Color startColor;
  engine::Vec3 startScale;
  float range = 0.001f;
  float changeValue = 0.00001f;
  int colorChangeParam = 30;
  bool toDown = true;

  void start() override;
  void update() override;
  void Click() override;
};

}  // namespace velmorine
