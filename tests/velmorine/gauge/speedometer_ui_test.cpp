/*
 * Follows a gauge from its configuration text to the GUI commands it draws. baseMembers() and
 * documentText() make the text, startGauge() writes it and runs the frame in which the gauge loads
 * and places itself, and draw() records a single onGui() pass. Tests change the members before the
 * start, or the gauge after it, and then compare commands, log entries or the load status.
 * Commands are picked by index: dial, gear, speed, unit, needle, cap, then engine-speed text,
 * needle and cap. The last test loads the shipped configurations instead.
 */
#include "velmorine/gauge/speedometer_ui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/game_object.hpp"
#include "engine/gui/gui.hpp"
#include "engine/platform/log.hpp"
#include "gauge_fixture.hpp"
#include "velmorine/gauge/speedometer_ui_helper.hpp"

namespace velmorine {
namespace {

using engine::GuiCommand;
using engine::GuiCommandKind;

// Every member of a configuration, with in-memory textures; tests override single members.
std::map<std::string, std::string> baseMembers() {
  // Every value is a string, including numbers, pairs and flags. Some keys differ in case from the
  // gauge's own members, such as EnableRpm against EnableRPM. An override must repeat the key
  // exactly, or it adds a 35th entry instead of replacing one of these 34.
  return {{"ControlName", "Speedo"},
          {"GaugeSize", "200,200"},
          {"GaugePosition", "2"},
          {"GaugePositonOffset", "1,1"},
          {"SpeedoNeedleOffset", "0,0"},
          {"SpeedoNeedleSize", "80,10"},
          {"SpeedoNeedleCenterDistance", "-10"},
          {"SpeedoCapSize", "20,20"},
          {"SpeedoNeedleMinValueAngle", "-210"},
          {"SpeedoNeedleMaxValueAngle", "30"},
          {"SpeedoNeedleMaxValue", "240"},
          {"SpeedTextOffset", "50,120"},
          {"EnableRpm", "True"},
          {"RpmNeedleOffset", "0,50"},
          {"RPMNeedleSize", "30,4"},
          {"RpmCapSize", "10,10"},
          {"RpmNeedleCenterDistance", "-2"},
          {"RpmNeedleMinValueAngle", "-210"},
          {"RpmNeedleMaxValueAngle", "30"},
          {"RpmNeedleMaxValue", "8000"},
          {"RpmTextOffset", "50,170"},
          {"GearTextOffset", "50,90"},
          {"ShowSpeedText", "True"},
          {"ShowSpeedUnitText", "True"},
          {"SpeedUnitText", "KMH"},
          {"SpeedUnitTextOffset", "50,140"},
          {"ShowRpmText", "True"},
          {"ShowGearText", "True"},
          {"SpeedoSkin", "t_skin"},
          {"GaugeDialTexture", "t_dial"},
          {"SpeedoCapTexture", "t_cap"},
          {"SpeedoNeedleTexture", "t_needle"},
          {"RpmCapTexture", "t_rpmcap"},
          {"RpmNeedleTexture", "t_rpmneedle"}};
}

std::string documentText(const std::map<std::string, std::string>& members) {
  GaugeJson data = GaugeJson::object();
  for (const auto& [k, v] : members) data[k] = v;
  // The leading comment line means that each document made here also goes through the comment
  // removal in ReadJSONFile().
  return "// written by the test\n" + GaugeJson{{"SpeedometerUIData", data}}.dump(2) + "\n";
}

class SpeedometerUITests : public gauge_testing::GaugeTest {
 protected:
  void SetUp() override {
    // The base class clears the texture cache, so it has to run before the textures are made.
    GaugeTest::SetUp();
    dial = makeTexture("t_dial", 64, 64);
    cap = makeTexture("t_cap", 16, 16);
    needle = makeTexture("t_needle", 32, 4);
    rpmCap =
        makeTexture("t_rpmcap", 13, 7);  // odd sizes: the cap is placed by half in whole pixels
    rpmNeedle = makeTexture("t_rpmneedle", 16, 4);
  }

  // A gauge on a fresh object whose configuration is "cfg" with `members`; started by a frame.
  SpeedometerUI& startGauge(const std::map<std::string, std::string>& members) {
    writeFile("text/cfg.txt", documentText(members));
    auto& gauge = engine::GameObject::create("Gauge")->addComponent<SpeedometerUI>();
    // Must be set before the frame below, since the gauge loads its configuration when it starts.
    // The name carries no extension, although the file is cfg.txt.
    gauge.ConfigurationAsset = "cfg";
    frames(1);
    return gauge;
  }

  // The gauge's GUI pass alone, as a list of commands.
  std::vector<GuiCommand> draw(SpeedometerUI& gauge) {
    // The recorder has to exist before onGui() runs. Calling onGui() directly, without a frame,
    // keeps the commands of other objects out of the list.
    engine::GuiRecorder recorder(false);
    engine::Gui::resetState();
    gauge.onGui();
    return recorder.commands();
  }

  // Drawn commands are compared with these by pointer, so a match means the very same texture
  // object.
  const engine::Texture *dial, *cap, *needle, *rpmCap, *rpmNeedle;
};

TEST_F(SpeedometerUITests, StartLoadsTheConfigurationAndPlacesTheGauge) {
  SpeedometerUI& g = startGauge(baseMembers());
  ASSERT_TRUE(g.lastLoad().loaded()) << g.lastLoad().message;
  EXPECT_EQ(g._screenWidth, 1280);
  EXPECT_EQ(g._screenHeight, 720);
  EXPECT_EQ(g.ControlName, "Speedo");
  EXPECT_EQ(g.GaugeDial.asset, dial);
  EXPECT_EQ(g.GaugePosition, SpeedometerUI::GaugePositionEnum::TopCenter);
  // Half the screen width, less half the gauge's 200, less the offset of 1, gives 539.
  EXPECT_EQ(g._gaugePositionX, 640 - 100 - 1);
  EXPECT_EQ(g._gaugePositionY, 0);
}

TEST_F(SpeedometerUITests, ReadJSONFileDropsCommentsAndAByteOrderMark) {
  writeFile("text/marked.txt",
            "\xEF\xBB\xBF// first line is a comment\r\n{\"a\":\r\n//\r\n\"b\"}\r\n");
  // The result is one line, as the line breaks are dropped. The first line goes together with the
  // mark before it, while a line holding nothing but the two slashes is kept.
  EXPECT_EQ(SpeedometerUIHelper::ReadJSONFile("marked"), "{\"a\"://\"b\"}");
  engine::LogCapture log;
  EXPECT_EQ(SpeedometerUIHelper::ReadJSONFile("../marked"), "");
  EXPECT_TRUE(log.contains("../marked.txt not found in RESOURCES folder or its not readable!"));
  // 5 << 20 is 5,242,880 characters, or 5 MiB.
  writeFile("text/huge.txt", std::string(5 << 20, ' '));  // refused before it is read
  EXPECT_EQ(SpeedometerUIHelper::ReadJSONFile("huge"), "");
  EXPECT_TRUE(log.contains("huge.txt: larger than a gauge configuration can be"));
}

TEST_F(SpeedometerUITests, ThePlacementFollowsANewScreenSizeAtTheNextDraw) {
  SpeedometerUI& g = startGauge(baseMembers());
  engine::Engine::instance().setScreenSize(1081, 600);
  g.GaugeSize = {100, 100};
  g.GaugePosition = GaugePositionEnum::TopRight;
  // Placement uses the stored screen size, not the engine's current one. It gives 1280 - 111 =
  // 1169 here, and only the draw below picks up the new width, giving 1081 - 111 = 970.
  g.RefreshScreenPosition();
  EXPECT_EQ(g._gaugePositionX, 1280 - 100 - 1 - 10);  // the width seen at start, until a draw
  EXPECT_EQ(g._gaugePositionY, 10);
  draw(g);
  EXPECT_EQ(g._screenWidth, 1081);
  EXPECT_EQ(g._gaugePositionX, 1081 - 100 - 1 - 10);
  g.GaugePosition = static_cast<GaugePositionEnum>(9);
  g.RefreshScreenPosition();
  EXPECT_EQ(g._gaugePositionX, 1081 - 100 - 1 - 10);  // unknown anchor: unchanged
}

TEST_F(SpeedometerUITests, InAnAreaTheGaugeIsScaledToFitAndAnchoredInsideIt) {
  SpeedometerUI& g = startGauge(baseMembers());  // 200 x 200 at the top centre, offset (1, 1)
  // Half of the maximum of 240 stands the needle upright. After such a quarter turn two opposite
  // corners still bound it, so checking two per rectangle is enough.
  g.Speed = 120;
  struct Case {
    engine::Rect area;
    float scale;
  };
  // The gauge needs 202 units each way, its 200 and an offset of 1 on both sides. The first area
  // is limited by its width, 120 / 202, and the second by its height, 202 / 202. The third shows
  // that a gauge is also enlarged to fill its area.
  for (const Case& c : {Case{{100, 50, 120, 300}, 120.0f / 202}, Case{{900, 400, 404, 202}, 1},
                        Case{{0, 0, 1000, 1000}, 1000.0f / 202}}) {
    g.screenArea = c.area;
    const auto cmds = draw(g);
    ASSERT_GE(cmds.size(), 5u);
    // Every drawn corner of the dial and the needle, as the GUI matrix places it, is inside.
    for (const GuiCommand* cmd : {&cmds[0], &cmds[4]})
      for (engine::Vec2 corner :
           {engine::Vec2{cmd->rect.x, cmd->rect.y},
            engine::Vec2{cmd->rect.x + cmd->rect.w, cmd->rect.y + cmd->rect.h}}) {
        const engine::Vec2 p = cmd->matrix.apply(corner);
        EXPECT_GE(p.x, c.area.x - 0.01f);
        EXPECT_GE(p.y, c.area.y - 0.01f);
        EXPECT_LE(p.x, c.area.x + c.area.w + 0.01f);
        EXPECT_LE(p.y, c.area.y + c.area.h + 0.01f);
      }
    const engine::Vec2 a = cmds[0].matrix.apply({cmds[0].rect.x, cmds[0].rect.y});
    const engine::Vec2 b = cmds[0].matrix.apply({cmds[0].rect.x + cmds[0].rect.w, cmds[0].rect.y});
    EXPECT_NEAR(b.x - a.x, 200 * c.scale, 0.01f);
    // The needle still turns about the dial's centre.
    const engine::Vec2 centre = cmds[0].matrix.apply({cmds[0].rect.x + 100, cmds[0].rect.y + 100});
    // The needle's pivot in its own rectangle: 10 in from the left, from the centre distance of
    // -10, and 5 down, half its height of 10.
    const engine::Vec2 tail = cmds[4].matrix.apply({cmds[4].rect.x + 10, cmds[4].rect.y + 5});
    EXPECT_NEAR(tail.x, centre.x, 0.05f);
    EXPECT_NEAR(tail.y, centre.y, 0.05f);
  }
}

TEST_F(SpeedometerUITests, WithoutLoadingOrDialTheDefaultsStay) {
  // The file exists and is valid, so only the LoadSettingsFromFile flag keeps `off` at its
  // defaults.
  writeFile("text/cfg.txt", documentText(baseMembers()));
  auto& off = engine::GameObject::create("Off")->addComponent<SpeedometerUI>();
  off.ConfigurationAsset = "cfg";
  off.LoadSettingsFromFile = false;
  auto& none = engine::GameObject::create("None")->addComponent<SpeedometerUI>();
  frames(1);
  for (SpeedometerUI* g : {&off, &none}) {
    EXPECT_EQ(g->ControlName, "");
    EXPECT_EQ(g->GaugeSize, (engine::Vec2{100, 100}));
    EXPECT_EQ(g->_gaugePositionX, 0);  // no dial: never placed
  }
  EXPECT_FALSE(none.buildJSONData().has_value());  // no configuration asset
  // The flag holds back the load at the start but not buildJSONData(), which still finds the
  // resource.
  EXPECT_TRUE(off.buildJSONData().has_value());
}

TEST_F(SpeedometerUITests, MissingResourceWarnsAndChangesNothing) {
  engine::LogCapture log;
  auto& g = engine::GameObject::create("Gauge")->addComponent<SpeedometerUI>();
  g.ConfigurationAsset = "nothere";
  frames(1);
  EXPECT_TRUE(log.contains("nothere.txt not found in RESOURCES folder or its not readable!"));
  EXPECT_EQ(g.GaugeSize, (engine::Vec2{100, 100}));
  // buildJSONData() puts the settings into the document it reads from the resource, so without one
  // it has no result.
  EXPECT_FALSE(g.buildJSONData().has_value());
}

TEST_F(SpeedometerUITests, EmptyPositionWarnsInTwoLinesAndChangesNothing) {
  auto members = baseMembers();
  members["GaugePosition"] = "";
  engine::LogCapture log;
  SpeedometerUI& g = startGauge(members);
  EXPECT_EQ(g.lastLoad().status, GaugeLoadStatus::EmptyPosition);
  EXPECT_TRUE(
      log.contains("SPEEDOMETER UI WARNING \r\nJSON File valid but its empty. Please save "
                   "your settings before loading template."));
  // The document says Speedo, so the empty position was noticed before any member was taken over.
  EXPECT_EQ(g.ControlName, "");
}

TEST_F(SpeedometerUITests, AFailedLoadKeepsEarlierMembersAndThePosition) {
  auto members = baseMembers();
  members["SpeedoNeedleMaxValue"] = "240.5";
  engine::LogCapture log;
  writeFile("text/cfg.txt", documentText(members));
  // No frame is run here, so the gauge does not start by itself. The test does those steps by
  // hand, which lets it place the gauge with the defaults before the load fails.
  auto& g = engine::GameObject::create("Gauge")->addComponent<SpeedometerUI>();
  g.ConfigurationAsset = "cfg";
  // A gauge without a dial is not placed, so this must come before RefreshScreenPosition().
  g.GaugeDial.set("t_dial", dial);
  g._screenWidth = 1280;
  g._screenHeight = 720;
  g.RefreshScreenPosition();  // TopRight with the defaults: 1280 - 100 - 1 - 10
  g.loadJSONData();
  EXPECT_EQ(g.lastLoad().member, "SpeedoNeedleMaxValue");
  EXPECT_TRUE(log.contains("cfg.txt: \"SpeedoNeedleMaxValue\" \"240.5\" is not a whole number"));
  EXPECT_EQ(g.GaugePosition, GaugePositionEnum::TopCenter);  // read before the failure
  // The rejected text left the earlier value in place; 240.5 was not cut down to 240 by the load,
  // which reported it as an error.
  EXPECT_EQ(g.SpeedoNeedleMaxValue, 240);
  EXPECT_EQ(g._gaugePositionX, 1169);  // not recomputed
  // LoadUITeemplate places the gauge after the load whatever happened.
  g.LoadUITeemplate("ignored-name");
  EXPECT_EQ(g._gaugePositionX, 640 - 100 - 1);
}

TEST_F(SpeedometerUITests, BuildWritesTheSettingsIntoTheResource) {
  SpeedometerUI& g = startGauge(baseMembers());
  g.GaugeSize = {150.5f, 90};
  g.SpeedoCapTexture.clear();
  auto built = g.buildJSONData();
  ASSERT_TRUE(built);
  const GaugeJson& d = (*built)["SpeedometerUIData"];
  // Pairs are written with a comma and no spaces or trailing zeros, a cleared texture becomes an
  // empty string, and the position is written as its number.
  EXPECT_EQ(d["GaugeSize"], "150.5,90");
  EXPECT_EQ(d["SpeedoCapTexture"], "");
  EXPECT_EQ(d["RpmNeedleTexture"], "t_rpmneedle");
  EXPECT_EQ(d["GaugePosition"], "2");

  engine::LogCapture log;
  // Valid JSON, but without the SpeedometerUIData object that the settings go into, so nothing is
  // built.
  writeFile("text/cfg.txt", R"({"Other":{}})");
  EXPECT_FALSE(g.buildJSONData().has_value());
  EXPECT_TRUE(
      log.contains("SPEEDOMETER UI WARNING \r\nImproper JSon File! Please use "
                   "speedometerui-template.txt for creating your own configuration"));
}

// Where a point lands under the GUI matrix of a command.
engine::Vec2 mapped(const GuiCommand& c, engine::Vec2 p) { return c.matrix.apply(p); }

// Two points settle a rotation: the pivot must stay put, and the point one unit to its right must
// land at the cosine and sine of the angle. Comparing those instead of angles makes -210 and 150
// equal. GUI y grows downwards, so -90 points up.
void expectRotationAbout(const GuiCommand& c, engine::Vec2 pivot, float degrees) {
  engine::Vec2 still = mapped(c, pivot);
  EXPECT_NEAR(still.x, pivot.x, 1e-3);
  EXPECT_NEAR(still.y, pivot.y, 1e-3);
  engine::Vec2 unit = mapped(c, pivot + engine::Vec2{1, 0}) - pivot;
  EXPECT_NEAR(unit.x, std::cos(degrees * engine::kDeg2Rad), 1e-4) << degrees;
  EXPECT_NEAR(unit.y, std::sin(degrees * engine::kDeg2Rad), 1e-4) << degrees;
}

TEST_F(SpeedometerUITests, DrawingPassInOrderWithNeedlesAndCaps) {
  SpeedometerUI& g = startGauge(baseMembers());
  g.Depth = 3;
  g.Speed = 120;
  g.RPM = 2000;
  g.Gear = "2";
  auto cmds = draw(g);
  // Fatal on failure, because everything below picks commands by index up to 8.
  ASSERT_EQ(cmds.size(), 9u);
  const engine::Vec2 p{539, 0};
  const engine::Vec2 centre = p + engine::Vec2{100, 100};
  for (const GuiCommand& c : cmds) {
    EXPECT_EQ(c.depth, 3);
    EXPECT_EQ(c.skin, g.SpeedoSkin.asset);
  }
  EXPECT_EQ(cmds[0].texture, dial);
  EXPECT_EQ(cmds[0].rect, (engine::Rect{539, 0, 200, 200}));
  struct Label {
    const char* text;
    const char* style;
    engine::Vec2 offset;
  };
  const Label labels[] = {{"2", "GearText", {50, 90}},
                          {"120", "SpeedoText", {50, 120}},
                          {"KMH", "UnitText", {50, 140}}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cmds[1 + i].kind, GuiCommandKind::Label);
    EXPECT_EQ(cmds[1 + i].text, labels[i].text);
    EXPECT_EQ(cmds[1 + i].styleName, labels[i].style);
    EXPECT_EQ(cmds[1 + i].rect,
              (engine::Rect{p.x + labels[i].offset.x, p.y + labels[i].offset.y, 100, 20}));
    EXPECT_TRUE(cmds[1 + i].matrix.isIdentity());
  }
  // Main needle: 120 of 240 is half way from -210 to 30, straight up.
  EXPECT_EQ(cmds[4].texture, needle);
  // The needle starts 10 to the left of the centre, its centre distance, and is centred vertically
  // by half its height.
  EXPECT_EQ(cmds[4].rect, (engine::Rect{centre.x - 10, centre.y - 5, 80, 10}));
  expectRotationAbout(cmds[4], centre, -90);
  EXPECT_EQ(cmds[5].texture, cap);
  EXPECT_EQ(cmds[5].rect, (engine::Rect{centre.x - 10, centre.y - 10, 20, 20}));
  EXPECT_TRUE(cmds[5].matrix.isIdentity());
  // Engine speed: text, needle about its own pivot, cap by the image's halved pixel size.
  EXPECT_EQ(cmds[6].text, "2000");
  EXPECT_EQ(cmds[6].styleName, "RPMText");
  const engine::Vec2 pivot2 = centre + engine::Vec2{0, 50};
  EXPECT_EQ(cmds[7].texture, rpmNeedle);
  EXPECT_EQ(cmds[7].rect, (engine::Rect{pivot2.x - 2, pivot2.y - 2, 30, 4}));
  // 2000 of 8000 is a quarter of the sweep from -210 to 30, so the needle stands at -210 + 60 =
  // -150.
  expectRotationAbout(cmds[7], pivot2, -210 + 240 * 0.25f);
  EXPECT_EQ(cmds[8].texture, rpmCap);
  // The image is 13 by 7, and whole-number halving gives 6 and 3. The drawn size of 10 by 10 plays
  // no part in the placing, unlike the main cap, which is placed by half its set size.
  EXPECT_EQ(cmds[8].rect, (engine::Rect{pivot2.x - 6, pivot2.y - 3, 10, 10}));
  EXPECT_TRUE(cmds[8].matrix.isIdentity());
}

TEST_F(SpeedometerUITests, NeedleAnglesClampAndZeroMaximaBecomeOne) {
  SpeedometerUI& g = startGauge(baseMembers());
  struct Case {
    float speed;
    float angle;
  };
  // Speeds beyond either end of the 0 to 240 range stop at the end angles, 30 and -210.
  for (Case c : {Case{300, 30}, Case{-20, -210}, Case{0, -210}, Case{240, 30}}) {
    g.Speed = c.speed;
    auto cmds = draw(g);
    ASSERT_EQ(cmds[4].texture, needle);
    expectRotationAbout(cmds[4], {639, 100}, c.angle);
  }
  // A maximum of zero cannot serve as a divisor, so the drawing pass replaces it with 1 in the
  // gauge itself, as the two checks after the draw show.
  g.SpeedoNeedleMaxValue = 0;
  g.RPMNeedleMaxValue = 0;
  g.Speed = 0.5f;
  g.RPM = 2;
  auto cmds = draw(g);
  EXPECT_EQ(g.SpeedoNeedleMaxValue, 1);
  EXPECT_EQ(g.RPMNeedleMaxValue, 1);
  expectRotationAbout(cmds[4], {639, 100}, -90);  // 0.5 of 1
  expectRotationAbout(cmds[7], {639, 150}, 30);   // 2 of 1 clamps
}

TEST_F(SpeedometerUITests, SpeedTextRoundsHalvesAwayFromZero) {
  SpeedometerUI& g = startGauge(baseMembers());
  for (auto [speed, text] : {std::pair{59.5f, "60"}, {59.49f, "59"}, {46.8f, "47"}}) {
    // 59.5 is exact as a float and so a true half, while 59.49 lies just below one. Index 2 is the
    // speed label, after the dial and the gear.
    g.Speed = speed;
    EXPECT_EQ(draw(g)[2].text, text);
  }
}

TEST_F(SpeedometerUITests, OptionalPartsFollowTheirSettings) {
  SpeedometerUI& g = startGauge(baseMembers());
  // Draws afresh on each call, so the count reflects the settings at that moment. The steps below
  // build on one another, and what one step clears stays cleared unless it is set again.
  auto count = [&](const engine::Texture* t) {
    int n = 0;
    for (const GuiCommand& c : draw(g)) n += c.texture == t;
    return n;
  };

  g.RPMNeedleTexture.clear();  // the engine-speed cap is drawn without the needle
  EXPECT_EQ(count(rpmCap), 1);
  EXPECT_EQ(count(rpmNeedle), 0);

  g.SpeedoNeedleTexture.clear();  // no needle: no speed cap either
  EXPECT_EQ(count(needle), 0);
  EXPECT_EQ(count(cap), 0);

  g.EnableRPM = false;  // nothing of the engine speed, whatever else is set
  // The needle texture is put back so that the flag alone accounts for the missing engine-speed
  // parts.
  g.RPMNeedleTexture.set("t_rpmneedle", rpmNeedle);
  auto cmds = draw(g);
  EXPECT_EQ(cmds.size(), 4u);  // dial and three labels
  for (const GuiCommand& c : cmds) EXPECT_NE(c.styleName, "RPMText");

  g.ShowGearText = g.ShowSpeedText = g.ShowSpeedUnitText = false;
  EXPECT_EQ(draw(g).size(), 1u);

  g.SpeedoSkin.clear();
  EXPECT_TRUE(draw(g).empty());
  // The skin comes back before the dial goes, which shows that either one missing is enough to
  // draw nothing.
  g.SpeedoSkin = {"t_skin", engine::GuiSkin::load("t_skin")};
  g.GaugeDial.clear();
  EXPECT_TRUE(draw(g).empty());
}

TEST_F(SpeedometerUITests, EmptyResourceNamesClearWhatTheSceneSet) {
  auto members = baseMembers();
  members["SpeedoCapTexture"] = "";
  members["SpeedoSkin"] = "";
  writeFile("text/cfg.txt", documentText(members));
  auto& g = engine::GameObject::create("Gauge")->addComponent<SpeedometerUI>();
  g.ConfigurationAsset = "cfg";
  // Set as a scene would do it, before the load. An empty name in the document must clear this
  // texture, not leave it standing, and the load still counts as successful.
  g.SpeedoCapTexture.set("t_cap", cap);
  frames(1);
  EXPECT_TRUE(g.lastLoad().loaded());
  EXPECT_FALSE(g.SpeedoCapTexture.isSet());
  EXPECT_FALSE(g.SpeedoSkin.isSet());
  EXPECT_TRUE(draw(g).empty());
}

TEST_F(SpeedometerUITests, WrongKindOfResourceStopsTheLoad) {
  // The file is found under its name but its content is not an image, so the failure comes from
  // decoding and not from a missing file.
  writeFile("textures/not_a_png.png", "plain text");
  auto members = baseMembers();
  members["SpeedoNeedleTexture"] = "not_a_png";
  SpeedometerUI& g = startGauge(members);
  EXPECT_EQ(g.lastLoad().member, "SpeedoNeedleTexture");
  EXPECT_TRUE(g.SpeedoCapTexture.isSet());  // read before
  // RpmCapTexture sorts before both Speedo textures in the member map, yet it was not reached.
  // Members are therefore read in the gauge's own order, not the document's.
  EXPECT_FALSE(g.RPMCapTexture.isSet());    // not reached
}

// The shipped configurations, with the shipped textures and skins.
class ShippedGauges : public testing_support::EngineTest {};

TEST_F(ShippedGauges, EveryConfigurationLoadsWithAllItsResources) {
  engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
  // Makes the textures come from the directory just set, not from entries cached under the same
  // names.
  engine::Texture::clearCache();
  engine::Engine::instance().setScreenSize(1280, 720);
  for (const char* name : {"speedometer1", "speedometer2", "speedometer3", "speedometer4"}) {
    // A new capture for each configuration keeps one gauge's messages from failing the next.
    engine::LogCapture log;
    auto& g = engine::GameObject::create(name)->addComponent<SpeedometerUI>();
    g.ConfigurationAsset = name;
    frames(1);
    ASSERT_TRUE(g.lastLoad().loaded()) << name << ": " << g.lastLoad().message;
    // The failure text is evaluated only when the expectation fails, and then the list has a first
    // entry for front() to return.
    EXPECT_TRUE(log.entries().empty()) << name << ": " << log.entries().front().message;
    EXPECT_TRUE(g.SpeedoSkin && g.GaugeDial && g.SpeedoNeedleTexture && g.SpeedoCapTexture) << name;
    for (const char* style : {"GearText", "SpeedoText", "UnitText", "RPMText"}) {
      EXPECT_NE(g.SpeedoSkin.asset->findStyle(style), nullptr) << name << " " << style;
    }
    if (g.EnableRPM) {
      EXPECT_TRUE(g.RPMNeedleTexture && g.RPMCapTexture) << name;
      // The engine-speed cap is placed by its image size: centred only when drawn at that size.
      EXPECT_EQ(g.RPMCapSize.x, g.RPMCapTexture.asset->width()) << name;
      EXPECT_EQ(g.RPMCapSize.y, g.RPMCapTexture.asset->height()) << name;
    }
    // Every shipped gauge sits at the bottom centre: half the screen width less half the gauge,
    // and the screen height less the whole gauge, each less its offset.
    EXPECT_EQ(g._gaugePositionX, 640 - 0.5f * g.GaugeSize.x - g.GaugePositionOffset.x) << name;
    EXPECT_EQ(g._gaugePositionY, 720 - g.GaugeSize.y - g.GaugePositionOffset.y) << name;
  }
  engine::LogCapture log;
  auto& t = engine::GameObject::create("template")->addComponent<SpeedometerUI>();
  t.ConfigurationAsset = "speedometerui-template";
  frames(1);
  EXPECT_EQ(t.lastLoad().status, GaugeLoadStatus::EmptyPosition);
  // The template's empty position makes the load refuse it, so the gauge keeps its defaults.
  // buildJSONData() accepts the same document and fills it with those defaults, which is what the
  // values below are.
  auto built = t.buildJSONData();
  ASSERT_TRUE(built);
  EXPECT_EQ((*built)["SpeedometerUIData"].size(), 34u);  // the template holds every member
  EXPECT_EQ((*built)["SpeedometerUIData"]["GaugeSize"], "100,100");
  EXPECT_EQ((*built)["SpeedometerUIData"]["SpeedoNeedleMaxValue"], "240");
  EXPECT_EQ((*built)["SpeedometerUIData"]["EnableRpm"], "True");
}

}  // namespace
}  // namespace velmorine
