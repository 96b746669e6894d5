/*
 * Reads a timeline line by line and turns it into events sorted by time. loadTimeline fetches the
 * file under a size limit and hands the text to parseTimeline, which sends the non-blank lines to
 * parseLine. Reading is all or nothing: the first problem clears the events read so far and leaves
 * a message, so callers check ok() before using the list.
 */
#include "velmorine/driving/drivers/timeline.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/file_reader.hpp"

namespace velmorine {
namespace {

// Parses one non-blank line; returns the problem, or "" when `out` was filled.
std::string parseLine(const std::string& line, TimelineEvent& out) {
  // The last argument turns exceptions off, so bad syntax comes back as a discarded value and is
  // reported like the other problems.
  nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded()) return "not a JSON object";
  if (!j.is_object()) return "not a JSON object";
  auto t = j.find("t");
  if (t == j.end()) return "missing \"t\"";
  if (!t->is_number()) return "\"t\" must be a number of seconds";
  out.t = t->get<double>();
  if (!std::isfinite(out.t) || out.t < 0) return "\"t\" must be a finite number of seconds >= 0";

  // Every member but "t" counts as an action, and an unknown one is refused at once, so a misspelt
  // action cannot pass silently. {"t":1,"press":"A","tilt":5} counts 2 and is refused after the
  // loop, when `out` already holds parts of both.
  int actions = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "t") continue;
    ++actions;
    if (key == "press" || key == "release" || key == "tap") {
      if (!it->is_string() || it->get<std::string>().empty())
        return "\"" + key + "\" must name a control object";
      out.control = it->get<std::string>();
      out.kind = key == "press"     ? TimelineEvent::Kind::Press
                 : key == "release" ? TimelineEvent::Kind::Release
                                    : TimelineEvent::Kind::Tap;
    } else if (key == "keydown" || key == "keyup" || key == "key") {
      if (!it->is_string() || it->get<std::string>().empty())
        return "\"" + key + "\" must name a key";
      out.control = it->get<std::string>();
      out.kind = key == "keydown" ? TimelineEvent::Kind::KeyDown
                 : key == "keyup" ? TimelineEvent::Kind::KeyUp
                                  : TimelineEvent::Kind::KeyTap;
    } else if (key == "tilt") {
      if (!it->is_number() || !std::isfinite(it->get<double>()))
        return "\"tilt\" must be a finite number of degrees";
      out.tilt = it->get<float>();
      out.kind = TimelineEvent::Kind::Tilt;
    } else if (key == "driver") {
      if (!it->is_string() || it->get<std::string>().empty())
        return "\"driver\" must name a driver";
      out.control = it->get<std::string>();
      out.kind = TimelineEvent::Kind::HandOver;
    } else if (key == "quit") {
      // Only true is accepted, so {"t":5,"quit":false} is an error and not an event without
      // effect.
      if (!it->is_boolean() || !it->get<bool>()) return "\"quit\" must be true";
      out.kind = TimelineEvent::Kind::Quit;
    } else {
      return "unknown member \"" + key + "\"";
    }
  }
  if (actions == 0)
    return "no action (press, release, tap, key, keydown, keyup, tilt, driver or quit)";
  if (actions > 1) return "more than one action on one line";
  return "";
}

}  // namespace

TimelineParse parseTimeline(std::string_view text, std::string_view source) {
  TimelineParse result;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline leaves the '\r' of a CRLF ending. It has to go before the blank test, which ignores
    // only spaces and tabs.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    TimelineEvent event;
    event.line = number;
    std::string problem = parseLine(line, event);
    if (!problem.empty()) {
      result.events.clear();
      result.error = std::string(source) + ":" + std::to_string(number) + ": " + problem;
      return result;
    }
    result.events.push_back(std::move(event));
  }
  // Playback walks the list once, so it must be in time order. Stability matters for a release and
  // a press of the same control at one time: swapped, the press would do nothing and the release
  // would leave the finger lifted.
  std::stable_sort(result.events.begin(), result.events.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.t < b.t; });
  return result;
}

TimelineParse loadTimeline(const std::filesystem::path& file) {
  std::string problem;
  auto text = engine::readFileLimited(file, kMaxTimelineBytes, problem);
  // A file that could not be read has no line to point at, so this message is "FILE: problem"
  // without a number.
  if (!text) {
    TimelineParse result;
    result.error = file.string() + ": " + problem;
    return result;
  }
  return parseTimeline(*text, file.string());
}

}  // namespace velmorine
