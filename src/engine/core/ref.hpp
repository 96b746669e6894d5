#pragma once
// Weak references to scene objects and components: they read as null once the target has been
// destroyed, so components can hold references to other objects safely.
#include <memory>

#include "engine/core/assert.hpp"

namespace engine {

// Shared by everything that can be referenced: a token that expires when the target dies.
class Referenceable {
 public:
  Referenceable() : life_(std::make_shared<char>(0)) {}
  Referenceable(const Referenceable&) = delete;
  Referenceable& operator=(const Referenceable&) = delete;
  std::weak_ptr<char> lifeToken() const { return life_; }

 protected:
  // Called when the target is destroyed (before its memory goes away).
  void expireReferences() { life_.reset(); }

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) : target_(target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) life_ = target->lifeToken();
  }
  T* get() const { return life_.expired() ? nullptr : target_; }
  // Dereferencing needs a live target: test the Ref (or use get()) where it may have died.
  T* operator->() const { return live(); }
  T& operator*() const { return *live(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  void reset() { *this = Ref(); }

 private:
  T* live() const {
    T* target = get();
    VELMORINE_ASSERT(target, "a Ref dereferenced while its target is destroyed or unset");
    return target;
  }

  T* target_ = nullptr;
  std::weak_ptr<char> life_;
};

}  // namespace engine
