#pragma once
// The current mission's leaderboard (see BoardSession), written into the 3D text of its object:
// asked for each time the object becomes active (the loading page, the win popup), then kept up
// to date with the answers. Empty for free drives, online races and without a board session
// (tools).
// Scene data field: "showSubmission".
#include <string>

#include "engine/core/component.hpp"

namespace velmorine {

class BoardText : public engine::Component {
 public:
  bool showSubmission = false;  // the win popup: also what became of the run just sent

  void onEnable() override;
  void update() override;

 private:
  std::string board_;
};

}  // namespace velmorine
