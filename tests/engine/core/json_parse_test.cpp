#include "engine/core/json_parse.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace engine {
namespace {

using nlohmann::json;

// Same types all the way down and the same bits in every number: json's own == calls 1 and 1.0
// equal and 0.0 and -0.0 too, which would hide a wrongly typed or rounded value.
::testing::AssertionResult identical(const json& a, const json& b, const std::string& at = "$") {
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " vs " << b.type_name();
  if (a.is_number_float()) {
    if (std::bit_cast<std::uint64_t>(a.get<double>()) !=
        std::bit_cast<std::uint64_t>(b.get<double>()))
      return ::testing::AssertionFailure()
             << at << ": " << a.get<double>() << " vs " << b.get<double>();
  } else if (a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
    for (std::size_t i = 0; i < a.size(); ++i)
      if (auto r = identical(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
  } else if (a.is_object()) {
    if (a.size() != b.size())
      return ::testing::AssertionFailure() << at << ": member counts differ";
    for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt) {
      if (it.key() != jt.key()) return ::testing::AssertionFailure() << at << ": keys differ";
      if (auto r = identical(*it, *jt, at + "." + it.key()); !r) return r;
    }
  } else if (a != b) {
    return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
  }
  return ::testing::AssertionSuccess();
}

// Accepted exactly when nlohmann accepts, with an identical value.
::testing::AssertionResult agreesWithNlohmann(const std::string& text) {
  const json expected = json::parse(text, nullptr, false);
  const std::optional<json> got = parseJson(text);
  if (expected.is_discarded() != !got)
    return ::testing::AssertionFailure() << (got ? "accepted" : "refused") << " `" << text << "`";
  if (!got) return ::testing::AssertionSuccess();
  return identical(*got, expected) << " in `" << text << "`";
}

// A value that is only checked (a refused root item, a deferred member) takes another path than
// one that is built: it must be refused exactly when nlohmann refuses the text.
::testing::AssertionResult checkedAloneAgreesWithNlohmann(const std::string& text) {
  const JsonParseOptions unbuilt{{"parts"}, [](std::string_view) { return false; }};
  const bool valid = !json::parse(text, nullptr, false).is_discarded();
  if (parseJson(text, unbuilt).has_value() == valid) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << (valid ? "refused" : "accepted") << " unbuilt `" << text << "`";
}

TEST(JsonParse, AgreesWithNlohmannOnValuesAndOnWhatIsRefused) {
  const char* cases[] = {
      // numbers: integers signed and unsigned, 64-bit limits and past them, rounding, signs
      "0",
      "-0",
      "-0.0",
      "1.5",
      "-12.25e-3",
      "1E5",
      "1e+5",
      "0.1",
      "3.141592653589793238462643",
      "9223372036854775807",
      "9223372036854775808",
      "-9223372036854775808",
      "-9223372036854775809",
      "18446744073709551615",
      "18446744073709551616",
      "1e308",
      "1e309",
      "-1e400",
      "1e-400",
      "4.9e-324",
      "2.2250738585072011e-308",
      "01",
      "-",
      "1.",
      ".5",
      "+1",
      "1e",
      "1e+",
      "0x10",
      "1.5e3.2",
      "NaN",
      "Infinity",
      "- 1",
      // strings: escapes, surrogate pairs, UTF-8 ranges, control characters
      R"("")",
      R"("a\"b\\c\/d\b\f\n\r\t")",
      R"("\u00e9\u20AC\ud83d\ude00")",
      R"("\u0000")",
      R"("\ud83d")",
      R"("\ude00")",
      R"("\ud83dx")",
      R"("\ud83d\u0041")",
      R"("\u12")",
      R"("\x")",
      "\"caf\xC3\xA9\"",
      "\"\xE2\x82\xAC\"",
      "\"\xF0\x9F\x98\x80\"",
      "\"\xC3\"",
      "\"\xC0\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xE0\x9F\xBF\"",
      "\"\xFF\"",
      "\"a\tb\"",
      "\"a\nb\"",
      "\"unterminated",
      // structure
      "[]",
      "{}",
      "[1,[2,[3]],{}]",
      R"({"a":1,"b":{"c":[true,false,null]}})",
      R"({"k":1,"k":2})",
      "[1,]",
      "[,1]",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({1:2})",
      "[1 2]",
      "  \n\t[ 1 , 2 ]\r\n ",
      "",
      " ",
      "[",
      "]",
      "{",
      "tru",
      "nul",
      "true false",
      "[1]x",
      "\xEF\xBB\xBF[1]",
      "\xEF\xBB[1]",
      "// comment\n1",
      "'a'",
  };
  for (const char* text : cases) {
    EXPECT_TRUE(agreesWithNlohmann(text));
    EXPECT_TRUE(checkedAloneAgreesWithNlohmann(std::string(R"({"o": [{"name": "x", "v": )") + text +
                                               "}]}"));
    EXPECT_TRUE(checkedAloneAgreesWithNlohmann(std::string(R"({"parts": )") + text + "}"));
  }
  EXPECT_TRUE(agreesWithNlohmann(std::string("[1]\0", 4)));  // a NUL after the value
}

// Nesting past the parser's own depth still parses (as nlohmann does), and so does everything the
// game ships.
TEST(JsonParse, DeepNestingAndEveryAssetFileAgree) {
  EXPECT_TRUE(agreesWithNlohmann(std::string(1000, '[') + std::string(1000, ']')));
  EXPECT_TRUE(agreesWithNlohmann(std::string(1000, '[') + std::string(999, ']')));
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(VELMORINE_ASSETS_DIR)))
    if (entry.path().extension() == ".json") {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_TRUE(agreesWithNlohmann(text.str())) << entry.path();
      ++files;
    }
  EXPECT_GT(files, 0);
}

// Random damage to a document that uses every kind of token: whatever comes out, both parsers
// agree on it.
TEST(JsonParse, DamagedDocumentsAgreeWithNlohmann) {
  const std::string base =
      R"({"objects": [{"name": "A\u00e9", "position": [1.5, -2, 3e2], "active": true,)"
      R"( "parts": [{"shape": "box", "size": [1, 2, 3]}], "n": null, "big": 18446744073709551615}]})";
  const std::string alphabet = "{}[]:,\"\\u0123456789.eE+-tfnl \n\xC3\xA9";
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    const int edits = 1 + int(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        default: text[at] = alphabet[random() % alphabet.size()];
      }
    }
    ASSERT_TRUE(agreesWithNlohmann(text));
    ASSERT_TRUE(checkedAloneAgreesWithNlohmann(text));
  }
}

TEST(JsonParse, DeferredMembersKeepTheirTextAndAreStillChecked) {
  const JsonParseOptions deferred{{"parts"}, {}};
  const std::string text =
      R"({"parts": [ {"a": 1}, [2] ], "keep": {"parts": 7, "x": [1]}, "o": {"parts": {"b": 2}}})";
  const std::optional<json> doc = parseJson(text, deferred);
  ASSERT_TRUE(doc);
  EXPECT_EQ(deferredText((*doc)["parts"]), R"([ {"a": 1}, [2] ])");
  EXPECT_EQ((*doc)["keep"]["parts"], 7);  // not an array or an object: built as it is
  EXPECT_TRUE(deferredText((*doc)["keep"]["x"]).empty());
  EXPECT_EQ(deferredText((*doc)["o"]["parts"]), R"({"b": 2})");
  const std::optional<json> expanded = expandDeferred((*doc)["parts"]);
  ASSERT_TRUE(expanded);
  EXPECT_TRUE(identical(*expanded, json::parse(text)["parts"]));

  // A bad deferred value refuses the whole text, as it would without deferring.
  EXPECT_FALSE(parseJson(R"({"parts": [1, 2,]})", deferred));
  EXPECT_FALSE(parseJson(R"({"parts": ["\ud800"]})", deferred));
  EXPECT_FALSE(parseJson(R"({"parts": [1e999]})", deferred));
  // The last of duplicate keys wins, deferred or not.
  const std::optional<json> dup = parseJson(R"({"parts": [1], "parts": 2})", deferred);
  ASSERT_TRUE(dup);
  EXPECT_EQ((*dup)["parts"], 2);
}

// Root-array items named first with a refused name are checked and left out; everything else,
// and every deeper array, is built.
TEST(JsonParse, RefusedRootItemsAreCheckedButNotBuilt) {
  const JsonParseOptions options{{}, [](std::string_view name) { return name != "Skip"; }};
  const std::optional<json> doc = parseJson(R"({"objects": [
      {"name": "Keep", "children": [{"name": "Skip"}]},
      {"name": "Skip", "children": [{"name": "Deep"}]},
      { "name" : "Sk\u0069p" },
      {"tag": "x", "name": "Skip"},
      "Skip", 3],
    "more": [{"name": "Skip"}]})",
                                            options);
  ASSERT_TRUE(doc);
  const json& objects = (*doc)["objects"];
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0]["children"][0]["name"], "Skip");  // only the root's arrays are filtered
  EXPECT_EQ(objects[1]["name"], "Skip");                 // not named first: built
  EXPECT_EQ(objects[2], "Skip");
  EXPECT_TRUE((*doc)["more"].empty());
  EXPECT_TRUE(parseJson(R"([{"name": "Skip"}])", options)->size() == 1);  // the root is no object
  // A refused item must still be valid JSON.
  EXPECT_FALSE(parseJson(R"({"objects": [{"name": "Skip", "x": [1,]}]})", options));
}

}  // namespace
}  // namespace engine
