/*
 * Checks numbers with std::from_chars, which skips no whitespace, ignores the locale and reports
 * where it stopped, so a text passes when parsing used it up entirely. The two validators hold
 * their bounds by value and return an empty string to accept or a message to refuse.
 */
#include "number_checks.hpp"

#include <charconv>
#include <cmath>
#include <sstream>

namespace velmorine::app {

CLI::Validator wholeNumber(std::uint64_t min, std::uint64_t max) {
  std::string range = std::to_string(min) + ".." + std::to_string(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        // With 1..8, "7junk" stops at the j and fails here, while "9" gets through to the range
        // test. A value too big for 64 bits also fails here, through ec.
        if (text.empty() || ec != std::errc() || ptr != end)
          return "\"" + text + "\" is not a whole number in " + range;
        if (value < min || value > max) return text + " is outside " + range;
        return {};
      },
      "INT in " + range, "wholeNumber");
}

CLI::Validator finiteNumber(double min, double max, bool minAllowed) {
  std::ostringstream bounds;
  bounds << (minAllowed ? "from " : "above ") << min << " to " << max;
  std::string range = bounds.str();
  return CLI::Validator(
      [min, max, minAllowed, range](std::string& text) -> std::string {
        double value = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        // from_chars accepts "inf" and "nan", and a NaN would slip past every comparison below.
        if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
          return "\"" + text + "\" is not a number";
        if (value < min || (value == min && !minAllowed) || value > max)
          return text + " is not " + range;
        return {};
      },
      "NUMBER " + range, "finiteNumber");
}

bool parseSize(const std::string& text, int& width, int& height) {
  const char* p = text.data();
  const char* end = p + text.size();
  auto [afterWidth, ec1] = std::from_chars(p, end, width);
  // The test against end comes before the dereference. "1280x" passes this line with width already
  // set and is refused below.
  if (ec1 != std::errc() || afterWidth == p || afterWidth == end || *afterWidth != 'x')
    return false;
  auto [afterHeight, ec2] = std::from_chars(afterWidth + 1, end, height);
  return ec2 == std::errc() && afterHeight == end && afterHeight != afterWidth + 1;
}

}  // namespace velmorine::app
