// Bad configuration documents, from tests/velmorine/gauge/corpus/ and generated here, through the
// whole reading path (file, comment stripping, parsing, members) and the gauge check command.
// A corpus file's name says what must happen:
//   parse_*           the text is refused as a document; nothing changes
//   nodata_*          no "SpeedometerUIData" object; nothing changes
//   empty_*           "GaugePosition" is ""; nothing changes
//   stop_MEMBER_*     the load stops at MEMBER
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/gauge_command.hpp"
#include "gauge_fixture.hpp"
#include "velmorine/gauge/gauge_assets.hpp"
#include "velmorine/gauge/gauge_document.hpp"
#include "velmorine/gauge/speedometer_ui_helper.hpp"

namespace velmorine {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(VELMORINE_SOURCE_DIR) / "tests/velmorine/gauge/corpus";

// Each document is applied to freshly built settings, so no case sees what an earlier one changed.
// The assets made in SetUp let a document name a texture or skin that exists, or one whose file
// cannot be decoded.
class GaugeCorpus : public gauge_testing::GaugeTest {
 protected:
  void SetUp() override {
    GaugeTest::SetUp();
    // These come after the base SetUp, which empties the assets directory and clears the texture
    // cache. Made earlier, they would be gone before the test ran.
    for (const char* t : {"t_dial", "t_cap", "t_needle", "t_rpmcap", "t_rpmneedle"})
      makeTexture(t, 8, 8);
    // The next two files exist under the right name but hold the wrong content. That is a
    // different case from a name that matches nothing, which leaves the resource unset without
    // stopping the load.
    writeFile("textures/broken_dial.png", "not an image");
    writeFile("skins/broken_skin.json", "{ not a skin");
  }

  // Defaults as the writer shows them, to see that nothing changed.
  static GaugeJson written(const SpeedometerSettings& s) {
    // The template needs a data object, even an empty one, or the builder returns no document to
    // dereference. Every member is then appended, so comparing two results compares all members in
    // their written form.
    return *buildGaugeDocument(GaugeJson{{"SpeedometerUIData", GaugeJson::object()}}, s);
  }

  struct Outcome {
    GaugeParseResult parsed;
    GaugeLoadResult load;
    SpeedometerSettings settings;
  };
  static Outcome read(const std::string& text) {
    Outcome o;
    o.parsed = parseGaugeDocument(stripGaugeComments(text));
    // A refused text never reaches the loader, so settings keep their defaults and load keeps its
    // initial value.
    if (o.parsed.document)
      o.load = applyGaugeDocument(*o.parsed.document, o.settings, GaugeAssets::shared());
    return o;
  }
};

TEST_F(GaugeCorpus, EveryBadDocumentFailsAsItsNameSays) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::string error;
    auto text = SpeedometerUIHelper::readFile(entry.path(), error);
    ASSERT_TRUE(text) << error;
    Outcome o = read(*text);
    ++files;
    if (name.starts_with("parse_")) {
      EXPECT_FALSE(o.parsed.document);
      EXPECT_FALSE(o.parsed.error.empty());
    } else if (name.starts_with("nodata_")) {
      EXPECT_EQ(o.load.status, GaugeLoadStatus::NoData);
    } else if (name.starts_with("empty_")) {
      EXPECT_EQ(o.load.status, GaugeLoadStatus::EmptyPosition);
    } else if (name.starts_with("stop_")) {
      // The member is the part between the first and second underscore: in "stop_GaugeSize_x.json"
      // the second is at 14, so 14 - 5 = 9 characters give "GaugeSize". A new stop file therefore
      // needs that second underscore, and its member name cannot contain one.
      std::string member = name.substr(5, name.find('_', 5) - 5);
      EXPECT_EQ(o.load.status, GaugeLoadStatus::Stopped);
      EXPECT_EQ(o.load.member, member);
    } else {
      ADD_FAILURE() << "corpus file without an expectation";
    }
    // Stop files are left out because members read before the failing one have already taken their
    // new values.
    if (!name.starts_with("stop_")) {
      EXPECT_EQ(written(o.settings), written(SpeedometerSettings{}));
    }

    // The check command refuses it in one line naming the file, and with --json in one object.
    for (bool json : {false, true}) {
      app::GaugeCheck check = app::checkGaugeFile(entry.path().string(), json);
      EXPECT_FALSE(check.loaded);
      EXPECT_TRUE(check.error.starts_with(entry.path().string() + ": ")) << check.error;
      EXPECT_EQ(check.error.find('\n'), std::string::npos) << check.error;
      if (json) {
        GaugeJson result = GaugeJson::parse(check.output);
        EXPECT_EQ(result["loaded"], false);
        EXPECT_EQ(result["file"], entry.path().string());
      }
    }
  }
  // An empty or half-copied corpus directory would otherwise pass, since the loop would have
  // little or nothing to check.
  EXPECT_GE(files, 40);
}

TEST_F(GaugeCorpus, GeneratedHostileDocumentsAreRefusedCheaply) {
  // Nesting a million deep would exhaust the stack of a parser that recurses without a depth
  // limit.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string deepObjects = [] {
    std::string s;
    for (int i = 0; i < 200'000; ++i) s += "{\"a\":";
    return s + "1" + std::string(200'000, '}');
  }();
  // One string value of 3 * 1,048,576 = 3,145,728 characters, so the size is the problem and not
  // the structure.
  const std::string huge =
      "{\"SpeedometerUIData\":{\"ControlName\":\"" + std::string(3 << 20, 'x') + "\"}}";
  // A flat object with 50,001 members, m0 to m49999 and z. The last one is added apart because
  // each generated member ends in a comma.
  std::string wide = "{\"SpeedometerUIData\":{";
  for (int i = 0; i < 50'000; ++i) wide += "\"m" + std::to_string(i) + "\":\"\",";
  wide += "\"z\":\"\"}}";
  // The cast gives all four pointers one type, which the braced list needs: wide is not const, so
  // its address alone would be a plain std::string pointer.
  for (const std::string* text :
       {&deep, &deepObjects, &huge, static_cast<const std::string*>(&wide)}) {
    Outcome o = read(*text);
    EXPECT_FALSE(o.parsed.document) << text->substr(0, 30);
    EXPECT_FALSE(o.parsed.error.empty());
  }
}

TEST_F(GaugeCorpus, LongValuesWithinTheLimitLoadExactly) {
  std::ifstream in(fs::path(VELMORINE_ASSETS_DIR) / "text/speedometer1.txt");
  std::stringstream buffer;
  buffer << in.rdbuf();
  GaugeJson doc = *parseGaugeDocument(stripGaugeComments(buffer.str())).document;
  // Long enough to show that a big value is neither cut nor refused while the document stays
  // within its limits.
  const std::string longName(200'000, 'n');
  doc["SpeedometerUIData"]["ControlName"] = longName;
  // Points the document at the skin that the fixture writes into its own assets directory.
  doc["SpeedometerUIData"]["SpeedoSkin"] = "t_skin";
  // The degree sign, quotes and backslash must survive escaping by dump and unescaping by the
  // parser.
  doc["SpeedometerUIData"]["SpeedUnitText"] = "km/h \u00b0 \"quoted\" \\ back";
  Outcome o = read(doc.dump());
  ASSERT_TRUE(o.parsed.document) << o.parsed.error;
  EXPECT_TRUE(o.load.loaded()) << o.load.message;
  EXPECT_EQ(o.settings.ControlName, longName);
  EXPECT_EQ(o.settings.SpeedUnitText, "km/h \u00b0 \"quoted\" \\ back");
}

}  // namespace
}  // namespace velmorine
