#include "velmorine/ui/focus/focusable.hpp"

#include <algorithm>

namespace velmorine {
namespace {

// Never freed: components may still leave it while static objects are torn down at exit.
std::vector<Focusable*>& registry() {
  static auto* all = new std::vector<Focusable*>();
  return *all;
}

}  // namespace

Focusable::~Focusable() { std::erase(registry(), this); }

void Focusable::awake() { registry().push_back(this); }

const std::vector<Focusable*>& Focusable::all() { return registry(); }

}  // namespace velmorine
