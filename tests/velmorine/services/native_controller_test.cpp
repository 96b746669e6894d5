/*
 * Checks that trackEvent passes event names to the analytics capture in call order and leaves out
 * the optional action. The capture is static and shared, so it is cleared before the first event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/analytics.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {
namespace {

TEST(NativeControllerTest, TrackEventSendsTheNameOnlyInOrder) {
  engine::Analytics::clearCaptured();
  NativeController::trackEvent("level_start_Saleen_0");
  NativeController::trackEvent("button_BackToCars", "click");  // the action is not sent
  NativeController::trackEvent("FPS_40_");
  EXPECT_EQ(engine::Analytics::captured(),
            (std::vector<std::string>{"level_start_Saleen_0", "button_BackToCars", "FPS_40_"}));
}

}  // namespace
}  // namespace velmorine
