#pragma once
// On a levels-page group named "Levels" + car name: keeps the group's entries hidden while
// another car is selected, so that entries opened for one car never show under another's.
#include "engine/core/component.hpp"

namespace velmorine {

class SelectedCarGroup : public engine::Component {
 public:
  void update() override;
};

}  // namespace velmorine
