/*
 * Checks the immediate-mode GUI by recording its draw calls instead of drawing them. A GuiRecorder
 * makes itself the backend while it lives, and each call is stored with the matrix, skin, depth
 * and style in force at that moment. That state is global, so tests reset it or begin a frame to
 * start from defaults.
 */
#include "engine/gui/gui.hpp"

#include <gtest/gtest.h>

#include "engine/gui/gui_recorder.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

void expectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST(Gui, RotateAroundPivotIsClockwiseOnScreenAndComposes) {
  Gui::resetState();
  // The offset (10, 0) from the pivot turns into (0, 10), which gives (10, 20).
  Gui::rotateAroundPivot(90, {10, 10});
  // A point right of the pivot goes below it: clockwise with y down.
  expectNear(Gui::matrix().apply({20, 10}), {10, 20});
  expectNear(Gui::matrix().apply({10, 10}), {10, 10});
  // A second rotation about another pivot is applied after the first.
  Gui::rotateAroundPivot(-90, {0, 0});
  // The first rotation gives (10, 20), and turning that by -90 about the origin gives (20, -10).
  // The opposite order would give another point.
  expectNear(Gui::matrix().apply({20, 10}), {20, -10});
  Gui::resetState();
  EXPECT_TRUE(Gui::matrix().isIdentity());
}

TEST(Gui, SaveAndRestoreMatrixAroundARotatedDraw) {
  GuiRecorder rec;
  Gui::beginFrame();
  Mat3 saved = Gui::matrix();
  Gui::rotateAroundPivot(-90, {50, 50});
  Texture tex("needle", "", 8, 2);
  // The middle of the needle's right end is (90, 50), 40 to the right of the pivot. After the turn
  // it lies 40 above it, at (50, 10).
  Gui::drawTexture({60, 49, 30, 2}, &tex);
  Gui::setMatrix(saved);
  Gui::drawTexture({0, 0, 8, 2}, &tex);
  ASSERT_EQ(rec.commands().size(), 2u);
  // -90 degrees turns a needle pointing right to point straight up.
  expectNear(rec.commands()[0].matrix.apply({90, 50}), {50, 10});
  EXPECT_TRUE(rec.commands()[1].matrix.isIdentity());
}

TEST(Gui, RecordsSkinDepthAndResolvedStyles) {
  GuiRecorder rec;
  Gui::beginFrame();
  GuiSkin skin("speedo");
  GuiTextStyle big;
  big.fontSize = 30;
  big.color = Color::red();
  big.alignment = TextAnchor::MiddleCenter;
  skin.setStyle("SpeedoText", big);
  Gui::setSkin(&skin);
  Gui::setDepth(-3);
  Gui::label({1, 2, 100, 20}, "47", "SpeedoText");
  Gui::box({5, 6, 180, 20}, "FPS: 60.00");
  // A null texture adds no command, so two are expected from three calls.
  Gui::drawTexture({0, 0, 10, 10}, nullptr);  // nothing to draw

  ASSERT_EQ(rec.commands().size(), 2u);
  const GuiCommand& label = rec.commands()[0];
  EXPECT_EQ(label.kind, GuiCommandKind::Label);
  EXPECT_EQ(label.text, "47");
  // The command holds the resolved style values, not just the style's name.
  EXPECT_EQ(label.style, big);
  EXPECT_EQ(label.skin, &skin);
  EXPECT_EQ(label.depth, -3);
  EXPECT_EQ(label.rect, (Rect{1, 2, 100, 20}));
  EXPECT_EQ(rec.ofKind(GuiCommandKind::Box).at(0).text, "FPS: 60.00");
  EXPECT_EQ(rec.labelsWithText("47").size(), 1u);

  // A new frame resets the state and, by default, the record.
  Gui::endFrame();
  EXPECT_EQ(rec.frames(), 1);
  Gui::beginFrame();
  EXPECT_TRUE(rec.commands().empty());
  EXPECT_EQ(Gui::skin(), GuiSkin::defaultSkin());
  EXPECT_EQ(Gui::depth(), 0);
}

TEST(Gui, MissingStyleFallsBackToLabelStyleAndWarnsOnce) {
  GuiRecorder rec;
  LogCapture logs;
  GuiSkin skin("plain");
  skin.label.fontSize = 14;
  // No beginFrame() follows, since that would put the default skin back.
  Gui::setSkin(&skin);
  Gui::label({}, "a", "NoSuchStyle");
  Gui::label({}, "b", "NoSuchStyle");
  ASSERT_EQ(rec.commands().size(), 2u);
  EXPECT_EQ(rec.commands()[1].style.fontSize, 14);
  EXPECT_EQ(logs.count("NoSuchStyle"), 1);
  // Clears the shared state before the local skin it was given is destroyed.
  Gui::resetState();
}

// Recorders nest like a stack: each one's destructor puts back the backend that was active when it
// was built.
TEST(Gui, RecorderRestoresThePreviousBackend) {
  EXPECT_EQ(Gui::backend(), nullptr);
  {
    GuiRecorder outer;
    {
      GuiRecorder inner;
      EXPECT_EQ(Gui::backend(), &inner);
    }
    EXPECT_EQ(Gui::backend(), &outer);
  }
  EXPECT_EQ(Gui::backend(), nullptr);
  Gui::label({}, "dropped");  // no backend: nothing happens
}

}  // namespace
}  // namespace engine
