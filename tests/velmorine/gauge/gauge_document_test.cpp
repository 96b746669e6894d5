/*
 * Checks the path of a gauge document in both directions: comment stripping, parsing within
 * limits, applying members to settings, and building a document from settings. Loading goes member
 * by member in a fixed reading order and is not rolled back, so a failure leaves earlier members
 * new and later ones old. Documents with no data object or an empty position are turned away
 * before the first assignment. Resources are resolved through an in-memory source, so no test here
 * depends on files. The build tests then feed written documents back to the loader to show that
 * nothing is lost.
 */
#include "velmorine/gauge/gauge_document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/gui/gui_skin.hpp"
#include "engine/gui/texture.hpp"

namespace velmorine {
namespace {

// Textures and skins by name, without files: "broken*" names a file of the wrong kind.
class FakeAssets : public GaugeAssetSource {
 public:
  // The name's prefix picks one of three outcomes. "broken" gives no texture with the flag set,
  // which stops the load; a name not starting with "tex" gives an empty lookup, which leaves the
  // member unset; "tex" gives a texture, made on first use and returned again for the same name.
  GaugeAssetLookup<engine::Texture> texture(const std::string& name) override {
    if (name.starts_with("broken")) return {nullptr, true};
    if (!name.starts_with("tex")) return {};
    auto& t = textures_[name];
    if (!t) t = std::make_unique<engine::Texture>(name, "", 64, 32);
    return {t.get(), false};
  }
  // Follows the same three outcomes as texture(), with "skin" as the prefix that succeeds.
  GaugeAssetLookup<engine::GuiSkin> skin(const std::string& name) override {
    if (name.starts_with("broken")) return {nullptr, true};
    if (!name.starts_with("skin")) return {};
    auto& s = skins_[name];
    if (!s) s = std::make_unique<engine::GuiSkin>(name);
    return {s.get(), false};
  }

 private:
  // The maps own what the lookups hand out as raw pointers, so the source has to outlive any use
  // of the resources in the settings it filled.
  std::map<std::string, std::unique_ptr<engine::Texture>> textures_;
  std::map<std::string, std::unique_ptr<engine::GuiSkin>> skins_;
};

// A complete document whose every value differs from the defaults.
GaugeJson fullDocument() {
  GaugeJson data = GaugeJson::object();
  data["ControlName"] = "Speedo";
  data["GaugeSize"] = "200,180";
  data["GaugePosition"] = "3.7";
  // The key is spelled "Positon" while the settings field is GaugePositionOffset. Documents are
  // read and written with this spelling, so correcting it here would make the member count as
  // missing.
  data["GaugePositonOffset"] = "4,6";
  data["SpeedoNeedleOffset"] = "1,2";
  data["SpeedoNeedleSize"] = "70,8";
  data["SpeedoNeedleCenterDistance"] = "-10";
  data["SpeedoCapSize"] = "20,20";
  data["SpeedoNeedleMinValueAngle"] = "-225";
  data["SpeedoNeedleMaxValueAngle"] = "45";
  data["SpeedoNeedleMaxValue"] = "260";
  data["SpeedTextOffset"] = "80,120";
  data["EnableRpm"] = "FALSE";
  data["RpmNeedleOffset"] = "0,40";
  // This key has "RPM" in capitals where its neighbours have "Rpm". Keys are matched exactly, so
  // the mix has to be kept.
  data["RPMNeedleSize"] = "30,4";
  data["RpmCapSize"] = "8,8";
  data["RpmNeedleCenterDistance"] = "-3";
  data["RpmNeedleMinValueAngle"] = "-200";
  data["RpmNeedleMaxValueAngle"] = "20";
  data["RpmNeedleMaxValue"] = "9000.5";
  data["RpmTextOffset"] = "60,150";
  data["GearTextOffset"] = "90,60";
  data["ShowSpeedText"] = "false";
  data["ShowSpeedUnitText"] = "False";
  data["SpeedUnitText"] = "mph";
  data["SpeedUnitTextOffset"] = "95,130";
  data["ShowRpmText"] = "false";
  data["ShowGearText"] = "false";
  data["SpeedoSkin"] = "skinA";
  data["GaugeDialTexture"] = "texDial";
  data["SpeedoCapTexture"] = "texCap";
  data["SpeedoNeedleTexture"] = "texNeedle";
  data["RpmCapTexture"] = "texRpmCap";
  data["RpmNeedleTexture"] = "texRpmNeedle";
  GaugeJson doc = GaugeJson::object();
  doc[std::string(kGaugeDataKey)] = data;
  return doc;
}

TEST(GaugeComments, CommentLinesOfThreeOrMoreCharactersAreDropped) {
  // Of the four lines, "// note" and "//x" are dropped, and the other two are joined without a
  // break.
  EXPECT_EQ(stripGaugeComments("// note\n{\"a\":\n//x\n\"b\"}"), "{\"a\":\"b\"}");
  EXPECT_EQ(stripGaugeComments("//\n{}"), "//{}");  // two slashes alone are too short
  EXPECT_EQ(stripGaugeComments("  // indented\n"), "  // indented");        // must begin the line
  EXPECT_EQ(stripGaugeComments("{\"v\":\"10\r\n0\"}"), "{\"v\":\"100\"}");  // joined, no separator
  // A lone carriage return, a line feed and the pair all end a line, and empty lines add nothing
  // to the result.
  EXPECT_EQ(stripGaugeComments("a\rb\r\n\r\nc"), "abc");
  EXPECT_EQ(stripGaugeComments(""), "");
}

// A raw line break inside a JSON string is a parse error, so this text is readable only because
// the lines are joined before parsing. The comment between the halves "Spe" and "edo" vanishes
// with its line break.
TEST(GaugeDocument, SplitValueReadsAsOneValue) {
  auto parsed = parseGaugeDocument(stripGaugeComments(
      "{\"SpeedometerUIData\":{\"ControlName\":\"Spe\n// comment line\nedo\"}}"));
  ASSERT_TRUE(parsed.document) << parsed.error;
  EXPECT_EQ((*parsed.document)["SpeedometerUIData"]["ControlName"], "Speedo");
}

TEST(GaugeDocument, ParserRefusesBadAndOversizedTexts) {
  struct Case {
    std::string text;
    std::string fragment;
  };
  // The last two cases are about limits and not syntax: 40 nested arrays are well formed but
  // exceed the depth of 32, and the run of blanks is one byte over the permitted size.
  const Case cases[] = {
      {"", "parse error"},
      {"{\"SpeedometerUIData\":{", "parse error"},
      {"{'a':'b'}", "parse error"},
      {std::string(40, '[') + std::string(40, ']'), "deeper than 32"},
      {std::string(kGaugeMaxDocumentBytes + 1, ' '), "larger than"},
  };
  for (const Case& c : cases) {
    auto parsed = parseGaugeDocument(c.text);
    EXPECT_FALSE(parsed.document) << c.text.substr(0, 40);
    EXPECT_NE(parsed.error.find(c.fragment), std::string::npos) << parsed.error;
  }
  std::string many = "{";
  // The loop includes its upper bound, so it writes kGaugeMaxMembers + 1 members, one too many.
  // The comma is left out before the first.
  for (std::size_t i = 0; i <= kGaugeMaxMembers; ++i)
    many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
  many += "}";
  EXPECT_NE(parseGaugeDocument(many).error.find("more than"), std::string::npos);
  // Exactly 32 levels is still accepted, which fixes the limit as inclusive.
  EXPECT_TRUE(parseGaugeDocument(std::string(32, '[') + std::string(32, ']')).document);
}

// Since the document differs from the defaults throughout, a member that the loader skipped or
// stored in the wrong field shows up as a mismatch.
TEST(GaugeDocument, FullDocumentSetsEveryMember) {
  SpeedometerSettings s;
  FakeAssets assets;
  GaugeLoadResult r = applyGaugeDocument(fullDocument(), s, assets);
  ASSERT_TRUE(r.loaded()) << r.message;
  EXPECT_EQ(s.ControlName, "Speedo");
  EXPECT_EQ(s.GaugeSize, (engine::Vec2{200, 180}));
  EXPECT_EQ(s.GaugePosition, GaugePositionEnum::BottomRight);  // "3.7" truncates to 3
  EXPECT_EQ(s.GaugePositionOffset, (engine::Vec2{4, 6}));
  EXPECT_EQ(s.SpeedoNeedleOffset, (engine::Vec2{1, 2}));
  EXPECT_EQ(s.SpeedoNeedleSize, (engine::Vec2{70, 8}));
  EXPECT_EQ(s.SpeedoNeedleCenterDistance, -10);
  EXPECT_EQ(s.SpeedoCapSize, (engine::Vec2{20, 20}));
  EXPECT_EQ(s.SpeedoNeedleMinValueAngle, -225);
  EXPECT_EQ(s.SpeedoNeedleMaxValueAngle, 45);
  EXPECT_EQ(s.SpeedoNeedleMaxValue, 260);
  EXPECT_EQ(s.SpeedTextOffset, (engine::Vec2{80, 120}));
  EXPECT_FALSE(s.EnableRPM);
  EXPECT_EQ(s.RPMNeedleOffset, (engine::Vec2{0, 40}));
  EXPECT_EQ(s.RPMNeedleSize, (engine::Vec2{30, 4}));
  EXPECT_EQ(s.RPMCapSize, (engine::Vec2{8, 8}));
  EXPECT_EQ(s.RPMNeedleCenterDistance, -3);
  EXPECT_EQ(s.RPMNeedleMinValueAngle, -200);
  EXPECT_EQ(s.RPMNeedleMaxValueAngle, 20);
  EXPECT_EQ(s.RPMNeedleMaxValue, 9000.5f);  // this maximum is a plain float
  EXPECT_EQ(s.RPMTextOffset, (engine::Vec2{60, 150}));
  EXPECT_EQ(s.GearTextOffset, (engine::Vec2{90, 60}));
  EXPECT_FALSE(s.ShowSpeedText);
  EXPECT_FALSE(s.ShowSpeedUnitText);
  EXPECT_EQ(s.SpeedUnitText, "mph");
  EXPECT_EQ(s.SpeedUnitTextOffset, (engine::Vec2{95, 130}));
  EXPECT_FALSE(s.ShowRPMText);
  EXPECT_FALSE(s.ShowGearText);
  EXPECT_EQ(s.SpeedoSkin.name, "skinA");
  EXPECT_EQ(s.GaugeDial.name, "texDial");
  EXPECT_EQ(s.SpeedoCapTexture.name, "texCap");
  EXPECT_EQ(s.SpeedoNeedleTexture.name, "texNeedle");
  EXPECT_EQ(s.RPMCapTexture.name, "texRpmCap");
  EXPECT_EQ(s.RPMNeedleTexture.name, "texRpmNeedle");
  EXPECT_TRUE(s.SpeedoSkin && s.GaugeDial && s.SpeedoCapTexture && s.SpeedoNeedleTexture &&
              s.RPMCapTexture && s.RPMNeedleTexture);
  // Not part of the document.
  EXPECT_EQ(s.Depth, 0);
  EXPECT_EQ(s.Gear, "0");
  EXPECT_EQ(s.Speed, 0);
}

TEST(GaugeDocument, LoadStopsAtTheFirstBadMemberKeepingEarlierOnes) {
  struct Case {
    const char* member;
    GaugeJson value;
    const char* fragment;
  };
  // Each case spoils one member of an otherwise complete document. 32768 and -32769 lie just
  // outside the 16-bit range, and 1e30 is a valid float that no int can hold. An unquoted 240 and
  // a null fail on their JSON type before their value matters.
  const Case cases[] = {
      {"SpeedoNeedleMaxValue", "240.5", "whole number"},
      {"SpeedoNeedleMaxValue", "32768", "whole number"},
      {"SpeedoNeedleMaxValue", "-32769", "whole number"},
      {"SpeedoNeedleMaxValue", 240, "not a string"},  // numbers must be quoted
      {"GaugeSize", "100", "pair"},
      {"EnableRpm", "yes", "\"True\" or \"False\""},
      {"RpmNeedleMaxValue", "fast", "a number"},
      {"GaugePosition", "1e30", "fits an integer"},
      {"GaugeDialTexture", "brokenDial", "not a texture"},
      {"SpeedoSkin", "brokenSkin", "not a GUI skin"},
      {"ShowGearText", nullptr, "not a string"},
  };
  const auto order = gaugeReadOrder();
  for (const Case& c : cases) {
    GaugeJson doc = fullDocument();
    doc["SpeedometerUIData"][c.member] = c.value;
    SpeedometerSettings s;
    FakeAssets assets;
    GaugeLoadResult r = applyGaugeDocument(doc, s, assets);
    EXPECT_EQ(r.status, GaugeLoadStatus::Stopped) << c.member;
    // The result names the document's key, not the settings field, and the message repeats it in
    // quotes so that a user can find it in the file.
    EXPECT_EQ(r.member, c.member);
    EXPECT_NE(r.message.find(c.fragment), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(std::string("\"") + c.member + "\""), std::string::npos) << r.message;
    // Members read before the failure took their new values; the last member never does.
    EXPECT_EQ(s.ControlName, std::string(c.member) == "ControlName" ? "" : "Speedo");
    // RpmNeedleTexture comes last in the reading order, so any earlier stop leaves it unset. If it
    // were set, the loader would have carried on past the failure.
    EXPECT_FALSE(s.RPMNeedleTexture.isSet());
    // Guards the table itself: a misspelled key would only add an unknown member to the document
    // and leave the real one intact.
    EXPECT_NE(std::find(order.begin(), order.end(), c.member), order.end());
  }
}

TEST(GaugeDocument, MissingMemberStopsThereAndLaterMembersKeepTheirValues) {
  GaugeJson doc = fullDocument();
  // The member is removed from the middle of the reading order, so that there are members on both
  // sides of the stop to look at.
  doc["SpeedometerUIData"].erase("EnableRpm");
  SpeedometerSettings s;
  FakeAssets assets;
  GaugeLoadResult r = applyGaugeDocument(doc, s, assets);
  EXPECT_EQ(r.status, GaugeLoadStatus::Stopped);
  EXPECT_EQ(r.message, "\"EnableRpm\" is missing");
  EXPECT_EQ(s.SpeedoNeedleMaxValue, 260);  // before: new value
  EXPECT_EQ(s.SpeedTextOffset, (engine::Vec2{80, 120}));
  EXPECT_TRUE(s.EnableRPM);                           // the member itself: old value
  EXPECT_EQ(s.RPMNeedleSize, (engine::Vec2{5, 30}));  // after: old value
  EXPECT_EQ(s.SpeedUnitText, "Km/h");
}

TEST(GaugeDocument, EmptyPositionOrNoDataChangesNothing) {
  FakeAssets assets;
  GaugeJson empty = fullDocument();
  // ControlName is read before GaugePosition, yet it must stay empty here. The loader therefore
  // has to look for an empty position before it assigns anything, not when it reaches that member.
  empty["SpeedometerUIData"]["GaugePosition"] = "";
  // NoData covers a missing key, a data member that is not an object, and a root that is an array
  // or null. None of these may throw.
  const std::pair<GaugeJson, GaugeLoadStatus> cases[] = {
      {empty, GaugeLoadStatus::EmptyPosition},
      {GaugeJson::parse(R"({"Other":{}})"), GaugeLoadStatus::NoData},
      {GaugeJson::parse(R"({"SpeedometerUIData":"x"})"), GaugeLoadStatus::NoData},
      {GaugeJson::parse("[1,2]"), GaugeLoadStatus::NoData},
      {GaugeJson::parse("null"), GaugeLoadStatus::NoData},
  };
  for (const auto& [doc, status] : cases) {
    SpeedometerSettings s;
    GaugeLoadResult r = applyGaugeDocument(doc, s, assets);
    EXPECT_EQ(r.status, status) << doc.dump();
    EXPECT_EQ(s.ControlName, "");
    // The full document says 200,180, so the default 100,100 shows that the size was not applied.
    EXPECT_EQ(s.GaugeSize, (engine::Vec2{100, 100}));
  }
  // The text is compared exactly, including the carriage return and the space before it, so
  // rewording the warning breaks this test.
  EXPECT_EQ(kGaugeEmptyWarning,
            "SPEEDOMETER UI WARNING \r\nJSON File valid but its empty. Please save your settings "
            "before loading template.");
}

TEST(GaugeDocument, ResourceNamesClearOrLeaveUnset) {
  FakeAssets assets;
  SpeedometerSettings s;
  // The first load sets all the resources. The second goes into the same settings, so an unset
  // resource afterwards was really cleared and not just never filled.
  ASSERT_TRUE(applyGaugeDocument(fullDocument(), s, assets).loaded());
  GaugeJson doc = fullDocument();
  doc["SpeedometerUIData"]["SpeedoCapTexture"] = "";  // clears a cap set before
  doc["SpeedoSkin"] = "ignored";                      // outside the data object
  doc["SpeedometerUIData"]["SpeedoSkin"] = "";        // no skin: the gauge hides
  // A name that matches nothing does not stop the load, but it does not keep the texture from the
  // first load either.
  doc["SpeedometerUIData"]["GaugeDialTexture"] = "nothing_by_this_name";
  ASSERT_TRUE(applyGaugeDocument(doc, s, assets).loaded());
  EXPECT_FALSE(s.SpeedoCapTexture.isSet());
  EXPECT_FALSE(s.SpeedoSkin.isSet());
  EXPECT_FALSE(s.GaugeDial.isSet());
  EXPECT_TRUE(s.SpeedoNeedleTexture.isSet());
}

TEST(GaugeDocument, BuildOnDefaultsWritesEveryMemberInItsForm) {
  // GaugeSize stands first, ahead of members that the writer would put before it, and Extra is a
  // key the writer does not know. Together they show that existing members are filled in place and
  // foreign ones are left alone.
  GaugeJson templ = GaugeJson::parse(R"({"SpeedometerUIData":{"GaugeSize":"","Extra":"kept"}})");
  auto built = buildGaugeDocument(templ, SpeedometerSettings{});
  ASSERT_TRUE(built);
  const GaugeJson& d = (*built)["SpeedometerUIData"];
  // Every default of a fresh gauge, as the document writes it.
  const std::map<std::string, std::string> defaults = {{"ControlName", ""},
                                                       {"GaugeSize", "100,100"},
                                                       {"GaugePosition", "0"},
                                                       {"GaugePositonOffset", "1,1"},
                                                       {"SpeedoNeedleOffset", "0,0"},
                                                       {"SpeedoNeedleSize", "5,10"},
                                                       {"SpeedoCapSize", "5,5"},
                                                       {"SpeedoNeedleCenterDistance", "90"},
                                                       {"SpeedoNeedleMinValueAngle", "-210"},
                                                       {"SpeedoNeedleMaxValueAngle", "30"},
                                                       {"SpeedoNeedleMaxValue", "240"},
                                                       {"SpeedTextOffset", "72,113"},
                                                       {"EnableRpm", "True"},
                                                       {"RpmNeedleOffset", "0,0"},
                                                       {"RpmNeedleCenterDistance", "58"},
                                                       {"RpmNeedleMinValueAngle", "-210"},
                                                       {"RpmNeedleMaxValueAngle", "30"},
                                                       {"RpmNeedleMaxValue", "8000"},
                                                       {"RpmCapSize", "5,5"},
                                                       {"RPMNeedleSize", "5,30"},
                                                       {"RpmTextOffset", "72,140"},
                                                       {"GearTextOffset", "72,84"},
                                                       {"ShowSpeedText", "True"},
                                                       {"ShowSpeedUnitText", "True"},
                                                       {"SpeedUnitText", "Km/h"},
                                                       {"SpeedUnitTextOffset", "72,113"},
                                                       {"ShowRpmText", "True"},
                                                       {"ShowGearText", "True"},
                                                       {"SpeedoSkin", ""},
                                                       {"GaugeDialTexture", ""},
                                                       {"SpeedoCapTexture", ""},
                                                       {"SpeedoNeedleTexture", ""},
                                                       {"RpmCapTexture", ""},
                                                       {"RpmNeedleTexture", ""}};
  // The fallback text separates a member that is absent from one that was written as an empty
  // string, which is the right value for several of them.
  for (const auto& [key, value] : defaults) EXPECT_EQ(d.value(key, "<missing>"), value) << key;
  SpeedometerSettings fresh;
  EXPECT_TRUE(fresh.LoadSettingsFromFile);
  EXPECT_EQ(fresh.Depth, 0);
  EXPECT_EQ(fresh.Gear, "0");
  // The template's members keep their places; the others follow in the writer's order.
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  // The 34 members in the table above plus Extra.
  ASSERT_EQ(keys.size(), 35u);
  EXPECT_EQ(keys[0], "GaugeSize");
  EXPECT_EQ(keys[1], "Extra");
  EXPECT_EQ(d["Extra"], "kept");
  const auto order = gaugeWriteOrder();
  // Skips GaugeSize and Extra, which hold the template's places. What remains must equal the
  // writer's order without GaugeSize, so the JSON type has to keep insertion order instead of
  // sorting its keys.
  std::vector<std::string> rest(keys.begin() + 2, keys.end());
  std::vector<std::string> expected;
  for (auto k : order)
    if (k != "GaugeSize") expected.emplace_back(k);
  EXPECT_EQ(rest, expected);
}

TEST(GaugeDocument, BuildThenLoadGivesTheSameSettings) {
  FakeAssets assets;
  SpeedometerSettings loaded;
  ASSERT_TRUE(applyGaugeDocument(fullDocument(), loaded, assets).loaded());
  // Neither 0.1f nor a third has an exact short decimal form, so equality after reloading proves
  // that enough digits are written.
  loaded.GaugeSize = {0.1f, 1.0f / 3};
  auto built = buildGaugeDocument(fullDocument(), loaded);
  ASSERT_TRUE(built);
  EXPECT_EQ((*built)["SpeedometerUIData"]["SpeedoCapTexture"], "texCap");
  // Values come out in the writer's own form and not as the template had them: "FALSE" becomes
  // "False", and "3.7" becomes "3" because the fraction was lost when loading.
  EXPECT_EQ((*built)["SpeedometerUIData"]["EnableRpm"], "False");
  EXPECT_EQ((*built)["SpeedometerUIData"]["GaugePosition"], "3");
  SpeedometerSettings again;
  // The same asset source resolves the written names again, so resources survive the round trip
  // through their names alone.
  ASSERT_TRUE(applyGaugeDocument(*built, again, assets).loaded());
  EXPECT_EQ(again.GaugeSize, loaded.GaugeSize);
  EXPECT_EQ(again.RPMNeedleMaxValue, loaded.RPMNeedleMaxValue);
  EXPECT_EQ(again.GaugePosition, loaded.GaugePosition);
  EXPECT_EQ(again.RPMNeedleTexture.name, "texRpmNeedle");
}

TEST(GaugeDocument, BuildNeedsADataObject) {
  // The builder fills a template and does not create the data object itself. A missing key, an
  // array in its place, and a root that is an array or a string each give an empty result.
  for (const char* text : {R"({"Other":{}})", R"({"SpeedometerUIData":[]})", "[]", "\"x\""}) {
    EXPECT_FALSE(buildGaugeDocument(GaugeJson::parse(text), SpeedometerSettings{})) << text;
  }
}

}  // namespace
}  // namespace velmorine
