#pragma once
// A scripted player's timeline: one JSON object a line, `t` in unscaled seconds since the driver
// began, and one action:
//   {"t":0.5,"press":"GasPedal"}   a finger goes down on that control object and stays
//   {"t":3,"release":"GasPedal"}   ... and is lifted
//   {"t":4,"tap":"Pause"}          down, then up one frame later
//   {"t":1,"tilt":-30}             the device roll, degrees (clockwise negative)
//   {"t":1,"keydown":"Left"}       a key (or gamepad input, "Pad:a") goes down and stays
//   {"t":2,"keyup":"Left"}         ... and comes up
//   {"t":2,"key":"C"}              a key goes down and up before the next frame (the shortest tap)
//   {"t":20,"quit":true}           end the run
//   {"t":9,"driver":"autopilot"}   hand the next race (the current one, if one is running) to that
//                                  driver; the timeline goes on meanwhile
// Blank lines are skipped. Events are kept in time order (lines with equal times in file order).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmorine {

struct TimelineEvent {
  enum class Kind { Press, Release, Tap, Tilt, Quit, HandOver, KeyDown, KeyUp, KeyTap };
  double t = 0;
  Kind kind = Kind::Quit;
  std::string control;  // Press, Release, Tap; the key for Key*; the driver's name for HandOver
  float tilt = 0;       // Tilt
  int line = 0;         // 1-based line of the source text
};

struct TimelineParse {
  std::vector<TimelineEvent> events;
  std::string error;  // empty when the whole text was read; otherwise "SOURCE:LINE: problem"
  bool ok() const { return error.empty(); }
};

// Largest timeline file read (a long race's script is a few kilobytes).
inline constexpr std::size_t kMaxTimelineBytes = 4u << 20;

// `source` names the text in the error ("drive.ndjson"). Stops at the first bad line.
TimelineParse parseTimeline(std::string_view text, std::string_view source);
// Reads and parses a file of at most kMaxTimelineBytes; a larger file, a directory or a device
// is refused with the reason in `error`.
TimelineParse loadTimeline(const std::filesystem::path& file);

}  // namespace velmorine
