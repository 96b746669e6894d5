/*
 * Decides which levels the selected car may enter and reacts to taps on them. A container entry
 * works out its lock state and visuals when enabled, and its click relies on that stored state. A
 * mission object instead checks the stars at the moment of the tap, which its icon or background
 * passes up to it. Both routes end in the scene's page manager, while the background also pulses
 * in size and colour on every update.
 */
#include "velmorine/ui/menu/level_container_script.hpp"

#include <algorithm>
#include <charconv>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/ui/menu/menu_page_manager.hpp"
#include "velmorine/ui/menu/menu_sound.hpp"

namespace velmorine {

int selectedCarLevelStars(int levelId) {
  return PlayerModel::instance().getLevelStars(Registry::getSelectedVehicle(), levelId);
}

namespace {
// The mission's level opens through the menu's page manager, which shows the loading page.
void openGame(const engine::Component& entry, int levelId) {
  // Without a page manager in the scene the tap has no further effect.
  if (auto* pages = entry.gameObject().scene().findComponent<MenuPageManager>())
    pages->openGame(levelId);
}

void setTexture(engine::MeshRenderer* r, const std::string& name) {
  // A missing renderer or an unset texture name leaves the current texture in place.
  if (r && !name.empty()) r->material().setTexture(name);
}
}  // namespace

void LevelContainerScript::onEnable() {
  level = Levels::instance().getByIndex(levelIndex);
  if (!level) return;
  // The clamp keeps the index from going below 0 for the first level, which is open anyway; entry
  // 3 looks at the stars of level 2.
  int previous = std::clamp(levelIndex - 1, 0, 5);
  isOpen = levelIndex == 0 || selectedCarLevelStars(previous) > 0;
  int stars = selectedCarLevelStars(levelIndex);
  if (isOpen) {
    const std::string& type = level->gameType;
    // An unlisted game type gives null, so the icon keeps its texture while the title is still
    // set.
    const std::string* tex = type == "checkpoints" ? &checkpointIocn
                             : type == "lap"       ? &lapIcon
                             : type == "racing"    ? &raceIcon
                             : type == "jump"      ? &jumpIcon
                                                   : nullptr;
    if (tex) setTexture(typeIcon.get(), *tex);
    if (auto* t = titleText.get()) t->setText(level->name);
  } else {
    setTexture(typeIcon.get(), lockedIcon);
    if (auto* t = titleText.get()) t->setText("Locked");
  }
  // Runs for locked levels too. With three icons and 2 stars, the first two turn yellow and the
  // last black.
  for (int i = 0; i < static_cast<int>(starIcons.size()); ++i)
    setTexture(starIcons[i].get(), i < stars ? yellowStarIcon : blackStarIcon);
}

void LevelContainerScript::Click() {
  if (!isOpen) return;
  playMenuSound(&SoundEffects::buttonClick3);
  openGame(*this, levelIndex);
}

int MissionObjectScript::idFromName(const std::string& name) {
  int id = 0;
  auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
  // The whole name must be consumed: "12" gives 12, while "12a", an empty name or a number too
  // large for int gives 0, which is also the id of the first level.
  return ec == std::errc() && ptr == name.data() + name.size() ? id : 0;
}

void MissionObjectScript::start() {
  levelId = idFromName(gameObject().name());
  levelObject = Levels::instance().getByIndex(levelId);
}

void MissionObjectScript::startMission() {
  // Looked up on every tap, so a star earned or a car changed since start() counts. Level 4 needs
  // a star in level 3; level 0 skips the test.
  if (levelId != 0 && selectedCarLevelStars(std::max(levelId - 1, 0)) == 0) return;
  playMenuSound(&SoundEffects::buttonClick3);
  openGame(*this, levelId);
}

void MissionObjectScript::setMaterial(const engine::Material& material) {
  // Replaces the renderer's whole material list with this single one.
  if (auto* r = icon.get()) r->materials = {material};
}

void MissionObjectScript::setBackground(const engine::Material& material) {
  if (auto* r = background.get()) r->materials = {material};
}

void MissionObjectScript::setName(const std::string& name) {
  if (auto* t = iconTitle.get()) t->setText(name);
}

void MenuIconScript::Click() {
  if (auto* mission = gameObject().getComponentInParent<MissionObjectScript>())
    mission->startMission();
}

void MissionBackgroundScript::start() {
  // The pulse swings around this scale, so it must be captured before the first update changes it.
  startScale = transform().localScale();
  iconMeshRenderer = gameObject().getComponent<engine::MeshRenderer>();
  iconTransform = &transform();
  if (iconMeshRenderer) startColor = iconMeshRenderer->material().color;
  // Up to 10% faster or slower per object, so that several backgrounds drift out of step.
  changeValue *= engine::Random::range(0.9f, 1.1f);
}

void MissionBackgroundScript::update() {
  engine::Vec3 s = transform().localScale();
  // The colour step is tied to the size step: at the default 0.00001 and 30, each channel moves by
  // about 0.0003 per update.
  float dc = changeValue * static_cast<float>(colorChangeParam);
  engine::Color c = iconMeshRenderer ? iconMeshRenderer->material().color : startColor;
  if (toDown) {
    s = {s.x - changeValue, 1, s.z - changeValue};
    c = {c.r - dc, c.g - dc, c.b - dc, 1};
    // Direction flips once x has passed the edge of the range; with the defaults that is about 100
    // updates from the starting scale. The zero test turns the pulse early for objects whose scale
    // is smaller than the range. Steps are per update, not per second.
    if (s.x < startScale.x - range || s.x < 0) toDown = false;
  } else {
    s = {s.x + changeValue, 1, s.z + changeValue};
    c = {c.r + dc, c.g + dc, c.b + dc, 1};
    if (s.x > startScale.x + range) toDown = true;
  }
  transform().setLocalScale(s);
  if (iconMeshRenderer) iconMeshRenderer->material().color = c;
}

void MissionBackgroundScript::Click() {
  if (auto* mission = gameObject().getComponentInParent<MissionObjectScript>())
    mission->startMission();
}

}  // namespace velmorine
