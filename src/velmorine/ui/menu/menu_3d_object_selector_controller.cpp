/*
 * Shows one car model at a time and keeps the title, the lock display, the level group and the
 * stored selection in line with it. start() restores the stored car, and each browse step hides
 * the current model, shows its neighbour and then stores that car's name. show() is where the
 * index changes, so the selection must be written after it.
 */
#include "velmorine/ui/menu/menu_3d_object_selector_controller.hpp"

#include "engine/core/game_object.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/ui/menu/menu_slide_effect.hpp"
#include "velmorine/ui/menu/menu_sound.hpp"

namespace velmorine {

namespace {
void setActive(engine::Ref<engine::GameObject>& o, bool active) {
  if (auto* p = o.get()) p->setActive(active);
}
}  // namespace

void Menu3DObjectSelectorController::start() {
  if (registered3dObjects.empty()) return;
  // With no stored selection, the first model's name becomes the selected car, so the search below
  // has a name to match.
  if (Registry::getSelectedVehicle().empty())
    if (auto* first = registered3dObjects[0].get()) Registry::setSelectedVehicle(first->name());
  GameManager::instance().gameType = GameManager::GameType::NONE;
  std::string selected = Registry::getSelectedVehicle();
  Levels::instance().setGroup(selected);
  // Models are matched by object name, so these must equal the names used for the cars. Without a
  // match nothing is shown and the index stays as it was.
  for (int i = 0; i < static_cast<int>(registered3dObjects.size()); ++i)
    if (auto* o = registered3dObjects[i].get(); o && o->name() == selected) show(i);
}

// An index out of range or an empty slot returns before anything changes, so the index keeps
// naming the last model shown.
void Menu3DObjectSelectorController::show(int index) {
  if (index < 0 || index >= static_cast<int>(registered3dObjects.size())) return;
  engine::GameObject* model = registered3dObjects[index].get();
  if (!model) return;
  if (auto* t = title.get()) t->setText(model->name());
  if (auto* slide = model->getComponent<MenuSlideEffect>())
    slide->show();
  else
    model->setActive(true);
  current3DObjectIndex = index;
  Levels::instance().setGroup(model->name());

  const Vehicle* car = Vehicles::instance().getByName(model->name());
  // A car that needs 10 stars is locked at 9 and open at 10. A model without a catalogue entry
  // counts as open.
  bool locked = car && PlayerModel::instance().getTotalStars() < car->minStarsToUnlock;
  if (locked)
    if (auto* t = title.get()) t->setText("Stars needed: " + std::to_string(car->minStarsToUnlock));
  if (auto* t = lockedName.get()) t->setText(locked ? model->name() : "");
  setActive(lockedImage, locked);
  setActive(lockedCampaignButton, locked);
  setActive(lockedOnlineButton, locked);
  setActive(campaignButton, !locked);
  setActive(onlineButton, !locked);
}

void Menu3DObjectSelectorController::hide(int index) {
  if (index < 0 || index >= static_cast<int>(registered3dObjects.size())) return;
  if (auto* model = registered3dObjects[index].get())
    if (auto* slide = model->getComponent<MenuSlideEffect>()) slide->hide();
}

void Menu3DObjectSelectorController::notifyClickOnButton(const std::string& name) {
  int n = static_cast<int>(registered3dObjects.size());
  if (n == 0) return;
  if (name == "Next") {
    playMenuSound(&SoundEffects::buttonClick);
    hide(current3DObjectIndex);
    show((current3DObjectIndex + 1) % n);
  } else if (name == "Prev") {
    playMenuSound(&SoundEffects::buttonClick);
    hide(current3DObjectIndex);
    // Adding n keeps the remainder from going negative: from index 0 of 4, (0 - 1 + 4) % 4 = 3,
    // whereas -1 % 4 would be -1 in C++.
    show((current3DObjectIndex - 1 + n) % n);
  }
  // Locked cars are stored as well; the lock only changes which buttons are offered.
  if (auto* model = registered3dObjects[current3DObjectIndex].get())
    Registry::setSelectedVehicle(model->name());
}

}  // namespace velmorine
