#pragma once
// The value forms of a gauge configuration document. Every value is text: numbers in decimal
// with a point, pairs as "x,y", flags as "True"/"False". Readers return nothing for text that is
// not in the form; writers produce text the readers accept back unchanged.
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/vec.hpp"

namespace velmorine::gauge_values {

// A finite float: optional sign, digits with an optional point and exponent, surrounding blanks
// allowed. "inf", "nan", hexadecimal and values beyond the float range are refused.
std::optional<float> readFloat(std::string_view text);
// Two floats joined by one comma.
std::optional<engine::Vec2> readPair(std::string_view text);
// "true" or "false" in any letter case.
std::optional<bool> readFlag(std::string_view text);
// A whole number from -32768 to 32767; a fraction or an exponent is refused.
std::optional<short> readInt16(std::string_view text);
// A float truncated toward zero; refused when it does not fit an int.
std::optional<int> readTruncatedInt(std::string_view text);

// The shortest decimal text that reads back to the same float (100 → "100", 0.5 → "0.5").
std::string writeFloat(float value);
std::string writePair(engine::Vec2 value);
std::string writeFlag(bool value);  // "True" / "False"

// The nearest whole number as plain decimal text, halves away from zero (59.5 → "60").
std::string writeRounded(float value);

}  // namespace velmorine::gauge_values
