#pragma once
// A JSON parser for scene and template files. It accepts exactly the texts nlohmann::json::parse
// accepts and gives the same values (integers as signed or unsigned, other numbers as doubles
// rounded the same way, the last of duplicate keys), in a fraction of the time: scene files are
// megabytes of numbers, and parsing them was most of a headless start.
//
// A member named in `deferred` whose value is an array or an object is checked but not built:
// it holds the value's text instead (a binary node, read back with deferredText), to be parsed
// when, and only if, something needs it. Mesh descriptions are such values: a run without a
// window never draws them.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {

struct JsonParseOptions {
  // Members kept as text (see above).
  std::set<std::string, std::less<>> deferred;
  // Items of the root object's arrays that start with "name": TEXT and whose name this refuses
  // are checked but left out: a scene's root objects that a load would skip are never built.
  std::function<bool(std::string_view name)> keepItem;
};

// The value of `text`, or nullopt when it is not valid JSON.
std::optional<nlohmann::json> parseJson(std::string_view text,
                                        const JsonParseOptions& options = {});

// The text of a deferred value; empty when `value` is not one.
std::string_view deferredText(const nlohmann::json& value);

// A deferred value parsed (with nothing deferred), any other value copied; nullopt when a deferred
// text does not parse, which parseJson already ruled out.
std::optional<nlohmann::json> expandDeferred(const nlohmann::json& value);

}  // namespace engine
