// velmorine gauge --check FILE [--json] (app/commands/gauge_command.cpp).
#include "commands/gauge_command.hpp"

#include <gtest/gtest.h>

#include "app_context.hpp"
#include "gauge_fixture.hpp"
#include "velmorine/gauge/gauge_document.hpp"

namespace velmorine {
namespace {

// Tests run the check both as a direct call and through the command line. Shipped gauge files are
// read from the real assets, while broken ones are written into the fixture's temporary folder.
class GaugeCommand : public gauge_testing::GaugeTest {
 protected:
  void SetUp() override {
    GaugeTest::SetUp();
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
  }
  static std::string shipped(const char* name) {
    return std::string(VELMORINE_ASSETS_DIR) + "/text/" + name + ".txt";
  }
};

TEST_F(GaugeCommand, PrintsEverySettingOfALoadedFile) {
  app::GaugeCheck check = app::checkGaugeFile(shipped("speedometer1"), false);
  ASSERT_TRUE(check.loaded) << check.error;
  EXPECT_TRUE(check.output.starts_with(shipped("speedometer1") + ": loaded\n"));
  for (const char* line : {"  GaugeSize = \"256,256\"\n", "  SpeedoNeedleMaxValue = \"240\"\n",
                           "  EnableRpm = \"True\"\n", "  GaugeDialTexture = \"gauge_dial1\"\n"}) {
    EXPECT_NE(check.output.find(line), std::string::npos) << line;
  }
  // A shipped file should name only resources that exist, so the marker for a missing one must not
  // appear anywhere.
  EXPECT_EQ(check.output.find("not found"), std::string::npos);
}

TEST_F(GaugeCommand, JsonOutputIsOneObject) {
  app::GaugeCheck check = app::checkGaugeFile(shipped("speedometer2"), true);
  ASSERT_TRUE(check.loaded) << check.error;
  // The first line break is also the last character, so the whole object sits on one line and can
  // be read by line-based tools.
  EXPECT_EQ(check.output.find('\n'), check.output.size() - 1);
  GaugeJson result = GaugeJson::parse(check.output);
  EXPECT_EQ(result["loaded"], true);
  EXPECT_EQ(result["settings"].size(), 34u);
  EXPECT_EQ(result["settings"]["EnableRpm"], "False");
  // An empty name is a setting left blank, not a failed lookup, so it does not turn up in
  // notFound.
  EXPECT_EQ(result["settings"]["RpmNeedleTexture"], "");
  EXPECT_TRUE(result["notFound"].empty());
}

TEST_F(GaugeCommand, NamesResourcesThatFindNothing) {
  GaugeJson doc = GaugeJson::parse(stripGaugeComments(R"({"SpeedometerUIData":{}})"));
  // The builder fills the empty section with default settings, giving a complete document.
  // Changing one name afterwards makes that name the only possible cause of the missing entry.
  GaugeJson full = *buildGaugeDocument(doc, SpeedometerSettings{});
  full["SpeedometerUIData"]["GaugeDialTexture"] = "no_such_dial";
  const std::string path = (assets_ / "text/missing_dial.txt").string();
  writeFile("text/missing_dial.txt", full.dump());
  app::GaugeCheck text = app::checkGaugeFile(path, false);
  // The text form shows the missing name as an empty value with a marker; the JSON form lists the
  // setting's key in notFound.
  EXPECT_TRUE(text.loaded);  // a name that finds nothing is no error: the gauge just hides
  EXPECT_NE(text.output.find("  GaugeDialTexture = \"\"  (not found)\n"), std::string::npos)
      << text.output;
  GaugeJson json = GaugeJson::parse(app::checkGaugeFile(path, true).output);
  EXPECT_EQ(json["notFound"], GaugeJson::array({"GaugeDialTexture"}));
}

TEST_F(GaugeCommand, CommandLineExitsThroughUsageErrorWhenNotLoaded) {
  app::globalOptions().dataDir = (assets_ / "data").string();
  app::globalOptions().assetsDir = VELMORINE_ASSETS_DIR;
  CLI::App root;
  app::addGaugeCommand(root);
  const std::string bad = (assets_ / "text/bad.txt").string();
  // The document breaks off after the colon, so parsing fails before any setting is read.
  writeFile("text/bad.txt", "{\"SpeedometerUIData\":");
  testing::internal::CaptureStdout();
  const char* okArgs[] = {"velmorine", "gauge", "--check", nullptr, "--json"};
  std::string good = shipped("speedometer3");
  // The array only borrows this pointer, so the string has to outlive the parse call. The count of
  // 5 passed to parse includes the program name.
  okArgs[3] = good.c_str();
  EXPECT_NO_THROW(root.parse(5, const_cast<char**>(okArgs)));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(GaugeJson::parse(out)["loaded"], true);

  // A second parser is used so that the --json flag and file from the first run cannot carry over.
  CLI::App again;
  app::addGaugeCommand(again);
  const char* badArgs[] = {"velmorine", "gauge", "--check", bad.c_str()};
  testing::internal::CaptureStdout();
  try {
    again.parse(4, const_cast<char**>(badArgs));
    // Reached only when parse returns normally, which would mean that a file that failed to load
    // was accepted.
    ADD_FAILURE() << "no error";
  } catch (const app::UsageError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with(bad + ": parse error")) << e.what();
  }
  // The capture must be ended even though its text is not needed, since gtest allows one stdout
  // capture at a time.
  testing::internal::GetCapturedStdout();
  app::stopServices();
}

}  // namespace
}  // namespace velmorine
