#pragma once
// The showroom browser: one car model on display, "Next"/"Prev" browse in a fixed order (with
// wrap-around), and the browsed car becomes the selected car at once. A locked car shows the stars
// it needs in the title ("Stars needed: " and the number), its name in `lockedName`, and swaps
// the campaign and online buttons for their locked look-alikes.
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/ui/menu/ui_element.hpp"

namespace velmorine {

class Menu3DObjectSelectorController : public UIElement {
 public:
  std::vector<engine::Ref<engine::GameObject>> registered3dObjects;  // named by car, start inactive
  engine::Ref<engine::TextMesh> title;
  engine::Ref<engine::TextMesh> lockedName;  // the locked car's name (empty for an open car)
  engine::Ref<engine::GameObject> lockedImage;
  engine::Ref<engine::GameObject> campaignButton, lockedCampaignButton;
  engine::Ref<engine::GameObject> onlineButton, lockedOnlineButton;
  int current3DObjectIndex = 0;

  void start() override;
  void notifyClickOnButton(const std::string& name) override;
  void show(int index);
  void hide(int index);
};

}  // namespace velmorine
