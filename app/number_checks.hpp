#pragma once
// Checks for numeric command-line values, applied to the text before CLI11 converts it: the
// whole text must be the number (no sign where none is allowed, no trailing junk), finite, and
// within the range. A refused value is one line naming the flag, and exit status 2.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace velmorine::app {

// A whole decimal number from `min` to `max` ("7"; not "-1", "+7", "0x7", "7.0" or "7junk").
CLI::Validator wholeNumber(std::uint64_t min, std::uint64_t max);

// A finite decimal number, above `min` (or at it, with `minAllowed`) and at most `max`.
CLI::Validator finiteNumber(double min, double max, bool minAllowed);

// "WIDTHxHEIGHT" with whole numbers in the given ranges; false for anything else.
bool parseSize(const std::string& text, int& width, int& height);

}  // namespace velmorine::app
