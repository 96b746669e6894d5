#pragma once
// The status line of the online waiting popup: from 0.01 s after it first becomes active, and
// then every 0.6 s of game time, the matchmaking line of the race controller
// (GamePlayController::lastLog) is copied into `logText`.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/text_mesh.hpp"

namespace velmorine {

class WaitingPopupScript : public engine::Component {
 public:
  static constexpr float kFirstDelay = 0.01f;
  static constexpr float kInterval = 0.6f;

  engine::Ref<engine::TextMesh> logText;  // set with the scene; nothing is written without it

  void start() override;
  void updateLog();
};

}  // namespace velmorine
