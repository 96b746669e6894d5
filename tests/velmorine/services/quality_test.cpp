/*
 * Checks how a quality mode is picked, stored and turned into render settings, and how measured
 * frame rates lead to one. A measured rate falls into a bucket, which gives an analytics event and
 * a mode; a mode the player chose wins over the measured one. The tests share global state (render
 * settings, preferences, captured events), so the fixture resets the render settings before each
 * of its tests. The last test stands apart and checks the store links.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/platform/url_opener.hpp"
#include "engine/render/render_settings.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/services/native_functions.hpp"
#include "velmorine/services/performance_util_script.hpp"
#include "velmorine/services/quality_manager.hpp"

using namespace velmorine;
using Q = QualityManager::QualityMode;

namespace {

class QualityTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RenderSettings::reset();
  }
};

TEST_F(QualityTest, AFreshInstallReportsAndAppliesHigh) {
  // Starts from 4 so that the 0 below proves the call wrote the setting.
  engine::RenderSettings::setAntiAliasing(4);
  QualityManager::setQualitySettings();
  EXPECT_EQ(engine::Analytics::captured(), (std::vector<std::string>{"quality_HIGH"}));
  EXPECT_EQ(engine::RenderSettings::antiAliasing(), 0);
  EXPECT_EQ(engine::RenderSettings::anisotropicFiltering(),
            engine::AnisotropicFiltering::ForceEnable);
  EXPECT_FALSE(engine::RenderSettings::shadows());
  EXPECT_EQ(engine::Preferences::getString("QualityManager_qualitymode"), "HIGH");
}

TEST_F(QualityTest, TheSameModeTouchesNothingAndUnknownStoredTextReadsAsHigh) {
  QualityManager::setQualitySettings(Q::LOW);
  // 8 serves as a marker: applying LOW a second time would overwrite it, so its survival shows the
  // repeated call was skipped.
  engine::RenderSettings::setAntiAliasing(8);
  QualityManager::setQualitySettings(Q::LOW);  // already applied
  EXPECT_EQ(engine::RenderSettings::antiAliasing(), 8);
  engine::Preferences::setString("QualityManager_qualitymode", "ULTRA");
  EXPECT_EQ(QualityManager::currentMode(), Q::HIGH);
}

TEST_F(QualityTest, OnlyLowDrawsTheWorldLessFarThanTheFog) {
  // LOW comes up twice with a higher mode after it, so a view distance that is shortened but never
  // put back would fail at NORMAL or HIGH.
  for (Q mode : {Q::SUPER, Q::LOW, Q::NORMAL, Q::LOW, Q::HIGH}) {
    QualityManager::setQualitySettings(mode);
    EXPECT_EQ(engine::RenderSettings::viewDistance() < 1, mode == Q::LOW)
        << QualityManager::name(mode);
  }
}

TEST_F(QualityTest, FrameRateBucketsAndTheirModes) {
  struct Row {
    float fps;
    const char* event;
    Q mode;
  };
  // A bucket includes its lower bound: exactly 25 counts as FPS_25_30 and exactly 40 as FPS_40_.
  for (Row r :
       {Row{10, "FPS_0_25", Q::LOW}, Row{25, "FPS_25_30", Q::NORMAL}, Row{30, "FPS_30_35", Q::HIGH},
        Row{37.5f, "FPS_35_40", Q::HIGH}, Row{40, "FPS_40_", Q::SUPER}}) {
    EXPECT_STREQ(PerformanceUtilScript::bucketEvent(r.fps), r.event) << r.fps;
    EXPECT_EQ(PerformanceUtilScript::bucketMode(r.fps), r.mode) << r.fps;
  }
  // Two decimals, and no zero before the point for values below one.
  EXPECT_EQ(PerformanceUtilScript::formatFps(0.5f), ".50");
  EXPECT_EQ(PerformanceUtilScript::formatFps(47), "47.00");
}

TEST_F(QualityTest, ASoftwareRasteriserMeasuresAsLowUnlessThePlayerChose) {
  struct SoftwareRenderer {
    SoftwareRenderer() { engine::RenderSettings::setSoftwareRenderer(true); }
    // The flag is global, so the destructor clears it however the test ends.
    ~SoftwareRenderer() { engine::RenderSettings::setSoftwareRenderer(false); }
  } software;
  EXPECT_EQ(QualityManager::modeFor(Q::SUPER), Q::LOW);
  QualityManager::setChosenMode(Q::HIGH);
  EXPECT_EQ(QualityManager::modeFor(Q::SUPER), Q::HIGH);
  QualityManager::setChosenMode(std::nullopt);
  engine::RenderSettings::setSoftwareRenderer(false);
  EXPECT_EQ(QualityManager::modeFor(Q::SUPER), Q::SUPER);
}

TEST_F(QualityTest, ReportsComeAfterThreeSecondsThenEverySevenAndSkipEmptyWindows) {
  auto& perf = engine::GameObject::create("perf")->addComponent<PerformanceUtilScript>();
  // Just past the three second mark; 47 frames a second lands in the bucket from 40 up.
  runFor(3.05f);  // virtual clock: 47 frames a second
  auto count = [](const std::string& name) {
    auto& c = engine::Analytics::captured();
    return std::count(c.begin(), c.end(), name);
  };
  EXPECT_EQ(count("FPS_40_"), 1);
  engine::Time::setTimeScale(0);  // a paused window samples nothing ...
  frames(400);
  engine::Time::setTimeScale(1);
  perf.avgFPS = 0;
  // 3.05 s plus 4 s passes the 7 s mark. Time stood still during the 400 paused frames, so they do
  // not bring the report forward.
  runFor(4.0f);  // ... the report at 7 s sees only the frames since resuming
  EXPECT_EQ(count("FPS_40_"), 2);
  EXPECT_EQ(engine::Preferences::getString("QualityManager_qualitymode"), "SUPER");
}

TEST(StoreLinksTest, EventFirstThenTheDeepLinkAndPlainSuffixesOnly) {
  engine::UrlOpener::setRecordOnly(true);
  // No fixture here, so the test empties both records itself.
  engine::UrlOpener::clearOpened();
  engine::Analytics::clearCaptured();
  NativeFunctions::openGamePage("abc");
  // The suffix has characters beyond plain ones, so it must add no link to the list.
  NativeFunctions::openGamePage("x; rm -rf /");
  EXPECT_EQ(engine::UrlOpener::opened(),
            (std::vector<std::string>{"market://details?id=com.zolt.abc"}));
  EXPECT_EQ(engine::Analytics::captured()[0], "link_clicked_abc");
}

}  // namespace
