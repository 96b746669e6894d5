#pragma once
// Level word "free" (the Sport and City drives): no goal. No event wins it; it ends through the
// water, a wreck or the menu. Everything but gameStart is the base behaviour.
#include "velmorine/race/abstract_type.hpp"

namespace velmorine {

class FreeType : public AbstractType {
 public:
  void gameStart(RaceSession&) override {}
};

}  // namespace velmorine
