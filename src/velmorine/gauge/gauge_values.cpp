/*
 * Converts single configuration values between text and typed form, without state. The readers
 * trim blanks and return nothing unless the whole remaining text fits the form, so a caller can
 * tell a bad value from a zero. readFloat is the base for readPair and readTruncatedInt, which
 * inherit its refusals, while readInt16 parses integers directly. On the writing side, writePair
 * is built from writeFloat.
 */
#include "velmorine/gauge/gauge_values.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velmorine::gauge_values {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// from_chars does not take a leading '+'; the configuration files may.
std::string_view dropPlus(std::string_view text) {
  // The check for '-' keeps "+-5" from turning into a valid "-5". A lone "+" stays as it is and is
  // refused later.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// Looks only at the start of the number; from_chars and the end check in readFloat judge the rest.
bool startsLikeDecimal(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  return !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.');
}

}  // namespace

std::optional<float> readFloat(std::string_view text) {
  text = dropPlus(trim(text));
  if (!startsLikeDecimal(text)) return std::nullopt;  // keeps out "inf", "nan" and ""
  float value = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The end check refuses trailing text: "0x10" parses as 0 and stops at the 'x'. A value too
  // large for a float, such as "1e39", comes back as an error in ec.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<engine::Vec2> readPair(std::string_view text) {
  auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // Each half is trimmed by readFloat, so "5, 10" reads as 5 and 10.
  auto x = readFloat(text.substr(0, comma));
  auto y = readFloat(text.substr(comma + 1));  // a second comma makes this part unreadable
  if (!x || !y) return std::nullopt;
  return engine::Vec2{*x, *y};
}

std::optional<bool> readFlag(std::string_view text) {
  text = trim(text);
  auto equalsIgnoringCase = [&](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = text[i];
      // Only the text is lowered, so the words passed in must be lower case already.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equalsIgnoringCase("true")) return true;
  if (equalsIgnoringCase("false")) return false;
  return std::nullopt;
}

std::optional<short> readInt16(std::string_view text) {
  text = dropPlus(trim(text));
  // Parsed as an int first, so that "40000" arrives whole and is refused by the range test below
  // instead of wrapping.
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max()) {
    return std::nullopt;
  }
  return static_cast<short>(value);
}

std::optional<int> readTruncatedInt(std::string_view text) {
  auto value = readFloat(text);
  if (!value) return std::nullopt;
  // A double holds both int limits exactly. In float the upper limit would round up to 2147483648,
  // and that value would pass the test and overflow the cast. "-2.9" gives -2.
  double truncated = std::trunc(static_cast<double>(*value));
  if (truncated < std::numeric_limits<int>::min() || truncated > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(truncated);
}

std::string writeFloat(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";  // cannot happen with 64 characters
  // to_chars writes no terminating zero, so the string is cut at the returned end.
  return std::string(buffer, end);
}

std::string writePair(engine::Vec2 value) {
  return writeFloat(value.x) + "," + writeFloat(value.y);
}

std::string writeFlag(bool value) { return value ? "True" : "False"; }

std::string writeRounded(float value) {
  if (!std::isfinite(value)) return writeFloat(value);
  // Rounding comes before printing because "%.0f" by itself usually sends ties to the even number:
  // 2.5 would print as "2", but becomes "3" here.
  double rounded = std::round(static_cast<double>(value));  // halves away from zero
  if (rounded == 0) rounded = 0;                            // no "-0"
  // The largest float has 39 digits, so sign and terminator fit as well.
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace velmorine::gauge_values
