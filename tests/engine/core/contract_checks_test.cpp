// The contracts our headers state abort with a message in builds with asserts on; in release
// builds, where they compile away, there is nothing to see and the tests say so.
#include <gtest/gtest.h>

#include "engine/core/assert.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
namespace {

struct Target : Referenceable {
  int value = 7;
  void die() { expireReferences(); }
};

class Loose : public Component {};

#if VELMORINE_ASSERTS_ENABLED

TEST(ContractChecksDeathTest, ADeadOrUnsetRefIsNotDereferenced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Target target;
  Ref<Target> ref(&target);
  EXPECT_EQ(ref->value, 7);  // alive: fine
  target.die();
  EXPECT_EQ(ref.get(), nullptr);  // testing it stays allowed
  EXPECT_DEATH((void)ref->value, "Ref dereferenced");
  EXPECT_DEATH((void)*Ref<Target>(), "Ref dereferenced");
}

TEST(ContractChecksDeathTest, AComponentNeedsItsObject) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Loose component;
  EXPECT_DEATH((void)component.gameObject(), "before it is added to an object");
  EXPECT_DEATH((void)component.transform(), "before it is added to an object");
}

TEST(ContractChecksDeathTest, TheMessageNamesTheConditionAndThePlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int wheels = 4;
  EXPECT_DEATH(VELMORINE_ASSERT(wheels < 4, "four at most"),
               "contract_checks_test.cpp:[0-9]+: assertion failed: wheels < 4 \\(four at most\\)");
}

#else

TEST(ContractChecks, AreOffInThisBuild) {
  Target target;
  Ref<Target> ref(&target);
  target.die();
  int evaluated = 0;
  VELMORINE_ASSERT(++evaluated > 0, "not evaluated");
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(ref.get(), nullptr);
}

#endif

}  // namespace
}  // namespace engine
