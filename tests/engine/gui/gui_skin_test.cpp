/*
 * Checks that GUI skins parse from JSON, fall back to the label style and load by name from the
 * assets directory. Parsing reports failure through a null result and an error string, while
 * loading gives null and writes the reason to the log. The loading test points the global assets
 * directory at a temporary folder and puts the old one back afterwards.
 */
#include "engine/gui/gui_skin.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

TEST(GuiSkin, ParsesStylesBoxAndLabel) {
  std::string error;
  auto skin = GuiSkin::parse(R"({
    "label": {"fontSize": 11},
    "box": {"background": [0, 0, 0, 0.5]},
    "styles": {"GearText": {"fontSize": 20, "color": [1, 0.5, 0], "alignment": "MiddleRight"},
               "UnitText": {"color": [0, 1, 0, 0.25]}}})",
                             "s", error);
  ASSERT_TRUE(skin) << error;
  const GuiTextStyle* gear = skin->findStyle("GearText");
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->fontSize, 20);
  // Three colour components are enough; alpha then defaults to 1.
  EXPECT_EQ(gear->color, (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(gear->alignment, TextAnchor::MiddleRight);
  // Styles start from the label style, so unset members inherit it.
  EXPECT_EQ(skin->style("UnitText").fontSize, 11);
  EXPECT_EQ(skin->box.background.a, 0.5f);
  // Compares addresses: an unknown name yields the label style itself, not a copy.
  EXPECT_EQ(&skin->style("missing"), &skin->label);
}

// Each case pairs a bad input with text its error must contain, so a rejection for the wrong
// reason fails too. The cases cover the root, the sections and single members.
TEST(GuiSkin, RejectsMalformedInputWithAReason) {
  struct Case {
    const char* json;
    const char* fragment;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {"{", "not a JSON object"},
      {R"({"styles": []})", "styles must be an object"},
      {R"({"styles": {"A": {"fontSize": -1}}})", "fontSize"},
      {R"({"styles": {"A": {"color": [1, 2]}}})", "colour"},
      {R"({"styles": {"A": {"color": [1, "x", 0]}}})", "colour"},
      {R"({"box": {"alignment": "Sideways"}})", "alignment"},
      {R"({"label": 3})", "object"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(GuiSkin::parse(c.json, "bad", error)) << c.json;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.json << " -> " << error;
  }
}

TEST(GuiSkin, LoadsByNameFromAssetsAndReportsBadFiles) {
  // The process id keeps test processes running at the same time out of each other's folders.
  auto dir = std::filesystem::temp_directory_path() /
             ("velmorine_skin_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "skins");
  std::ofstream(dir / "skins" / "Good.json") << R"({"styles": {"SpeedoText": {"fontSize": 18}}})";
  std::ofstream(dir / "skins" / "Broken.json") << R"({"styles": 5})";
  auto previous = DataPaths::assetsDir();
  DataPaths::setAssetsDir(dir);
  // Created before the loads so that it catches their messages.
  LogCapture logs;
  const GuiSkin* good = GuiSkin::load("Good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->style("SpeedoText").fontSize, 18);
  // A second load returns the same object, so callers may compare skins by pointer.
  EXPECT_EQ(GuiSkin::load("Good"), good);
  EXPECT_EQ(GuiSkin::load("Broken"), nullptr);
  // The log line joins the file name with the parser's own reason.
  EXPECT_TRUE(logs.contains("Broken.json: styles must be an object"));
  EXPECT_EQ(GuiSkin::load("Absent"), nullptr);
  EXPECT_TRUE(logs.contains("GUI skin not found"));
  DataPaths::setAssetsDir(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
