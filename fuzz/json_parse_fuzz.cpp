// libFuzzer target for the scene files' JSON parser: on any bytes it must agree with
// nlohmann::json::parse, refusing the same texts and giving identical values (types, and the bits
// of every number), and a member it keeps as text must parse to the value it stands for.
//   build/fuzz/fuzz/json_parse_fuzz -max_total_time=60
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/json_parse.hpp"

namespace {

using nlohmann::json;

bool identical(const json& a, const json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_number_float())
    return std::bit_cast<std::uint64_t>(a.get<double>()) ==
           std::bit_cast<std::uint64_t>(b.get<double>());
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!identical(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt)
      if (it.key() != jt.key() || !identical(*it, *jt)) return false;
    return true;
  }
  return a == b;
}

// `deferredDoc` with each kept text parsed in its place equals `full`.
bool expandsTo(const json& deferredDoc, const json& full) {
  if (deferredDoc.is_binary()) {
    const std::optional<json> value = engine::expandDeferred(deferredDoc);
    return value && identical(*value, full);
  }
  if (deferredDoc.type() != full.type()) return false;
  if (deferredDoc.is_array()) {
    if (deferredDoc.size() != full.size()) return false;
    for (std::size_t i = 0; i < full.size(); ++i)
      if (!expandsTo(deferredDoc[i], full[i])) return false;
    return true;
  }
  if (deferredDoc.is_object()) {
    if (deferredDoc.size() != full.size()) return false;
    for (auto it = deferredDoc.begin(), jt = full.begin(); it != deferredDoc.end(); ++it, ++jt)
      if (it.key() != jt.key() || !expandsTo(*it, *jt)) return false;
    return true;
  }
  return identical(deferredDoc, full);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json expected = json::parse(text.begin(), text.end(), nullptr, false);
  const std::optional<json> got = engine::parseJson(text);
  if (expected.is_discarded() != !got) std::abort();
  if (got && !identical(*got, expected)) std::abort();
  const std::optional<json> deferred = engine::parseJson(text, {{"parts", "a"}, {}});
  if (bool(deferred) != bool(got)) std::abort();
  if (deferred && !expandsTo(*deferred, expected)) std::abort();
  return 0;
}
