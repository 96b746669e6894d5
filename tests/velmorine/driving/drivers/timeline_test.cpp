// The scripted driver's timeline file.
#include <gtest/gtest.h>

#include "velmorine/driving/drivers/timeline.hpp"

using velmorine::parseTimeline;
using Kind = velmorine::TimelineEvent::Kind;

// The lines are deliberately out of order, so the indices below follow time and not position: 0.5,
// 1, 3, 4, 9 and 20 give Press, Tilt, Release, Tap, HandOver and Quit. One line ends in \r\n,
// which must not spoil the parse.
TEST(Timeline, ReadsEveryActionInTimeOrder) {
  const auto parse = parseTimeline(
      "{\"t\":3,\"release\":\"GasPedal\"}\n"
      "\n"
      "{\"t\":0.5,\"press\":\"GasPedal\"}\r\n"
      "{\"t\":4,\"tap\":\"Pause\"}\n"
      "{\"t\":1,\"tilt\":-30}\n"
      "{\"t\":20,\"quit\":true}\n"
      "{\"t\":9,\"driver\":\"autopilot\"}\n",
      "drive.ndjson");
  ASSERT_TRUE(parse.ok()) << parse.error;
  ASSERT_EQ(parse.events.size(), 6u);
  EXPECT_EQ(parse.events[0].kind, Kind::Press);
  EXPECT_EQ(parse.events[0].control, "GasPedal");
  // The press stands on the third line because the blank second line counts, though it yields no
  // event.
  EXPECT_EQ(parse.events[0].line, 3);
  EXPECT_EQ(parse.events[1].kind, Kind::Tilt);
  EXPECT_FLOAT_EQ(parse.events[1].tilt, -30);
  EXPECT_EQ(parse.events[2].kind, Kind::Release);
  EXPECT_EQ(parse.events[3].kind, Kind::Tap);
  EXPECT_EQ(parse.events[4].kind, Kind::HandOver);
  EXPECT_EQ(parse.events[4].control, "autopilot");
  EXPECT_EQ(parse.events[5].kind, Kind::Quit);
  EXPECT_DOUBLE_EQ(parse.events[5].t, 20);
}

TEST(Timeline, BadLinesNameTheFileAndLine) {
  struct Case {
    const char* line;
    const char* problem;
  };
  // Each line breaks one rule and is paired with a fragment of its message; the first lacks its
  // closing brace.
  const Case cases[] = {
      {"{\"t\":1,\"press\":\"GasPedal\"", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {"{\"press\":\"GasPedal\"}", "missing \"t\""},
      {"{\"t\":\"soon\",\"press\":\"GasPedal\"}", "\"t\" must be a number"},
      {"{\"t\":-1,\"press\":\"GasPedal\"}", ">= 0"},
      {"{\"t\":1}", "no action"},
      {"{\"t\":1,\"press\":\"\"}", "must name a control object"},
      {"{\"t\":1,\"press\":3}", "must name a control object"},
      {"{\"t\":1,\"tilt\":\"left\"}", "\"tilt\" must be a finite number"},
      {"{\"t\":1,\"quit\":false}", "\"quit\" must be true"},
      {"{\"t\":1,\"press\":\"A\",\"tap\":\"B\"}", "more than one action"},
      {"{\"t\":1,\"jump\":true}", "unknown member \"jump\""},
      {"{\"t\":1,\"driver\":7}", "\"driver\" must name a driver"},
  };
  for (const Case& c : cases) {
    const auto parse =
        parseTimeline(std::string("{\"t\":0,\"press\":\"GasPedal\"}\n") + c.line, "d.txt");
    EXPECT_FALSE(parse.ok()) << c.line;
    // One bad line discards the whole timeline, the valid press included.
    EXPECT_TRUE(parse.events.empty());
    // rfind with position 0 matches at the start alone, so this is a prefix check.
    EXPECT_EQ(parse.error.rfind("d.txt:2: ", 0), 0u) << parse.error;
    EXPECT_NE(parse.error.find(c.problem), std::string::npos) << parse.error;
  }
}

TEST(Timeline, MissingFileIsAnError) {
  // An unreadable file comes back as a failed parse that carries its path.
  const auto parse = velmorine::loadTimeline("/nonexistent/drive.ndjson");
  EXPECT_FALSE(parse.ok());
  EXPECT_NE(parse.error.find("/nonexistent/drive.ndjson"), std::string::npos);
}
