#include "velmorine/gauge/gauge_document.hpp"

#include <array>

#include "velmorine/gauge/gauge_values.hpp"

namespace velmorine {
namespace {

namespace gv = gauge_values;

// A member's value as it can appear in a one-line message: short, without control characters.
std::string quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size() && i < kShown; ++i) {
    char c = value[i];
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  }
  if (value.size() > kShown) out += "...";
  out += "\"";
  return out;
}

using Error = std::optional<std::string>;

Error badForm(std::string_view value, std::string_view form) {
  return quoted(value) + " is not " + std::string(form);
}

template <class T>
Error readResource(std::string_view value, GaugeResource<T>& field,
                   GaugeAssetLookup<T> (GaugeAssetSource::*find)(const std::string&),
                   GaugeAssetSource& assets, std::string_view kind) {
  if (value.empty()) {
    field.clear();
    return std::nullopt;
  }
  std::string name(value);
  GaugeAssetLookup<T> found = (assets.*find)(name);
  if (found.wrongKind) return quoted(value) + " names a resource that is not a " + std::string(kind);
  field.set(std::move(name), found.asset);  // a name that finds nothing leaves the field unset
  return std::nullopt;
}

Error readTexture(std::string_view v, GaugeTexture& field, GaugeAssetSource& assets) {
  return readResource(v, field, &GaugeAssetSource::texture, assets, "texture");
}

Error readPairInto(std::string_view v, engine::Vec2& field) {
  auto pair = gv::readPair(v);
  if (!pair) return badForm(v, "a pair of numbers \"x,y\"");
  field = *pair;
  return std::nullopt;
}

Error readFloatInto(std::string_view v, float& field) {
  auto number = gv::readFloat(v);
  if (!number) return badForm(v, "a number");
  field = *number;
  return std::nullopt;
}

Error readFlagInto(std::string_view v, bool& field) {
  auto flag = gv::readFlag(v);
  if (!flag) return badForm(v, "\"True\" or \"False\"");
  field = *flag;
  return std::nullopt;
}

struct Member {
  std::string_view key;
  Error (*read)(std::string_view value, SpeedometerSettings& s, GaugeAssetSource& assets);
};

using S = SpeedometerSettings;
using A = GaugeAssetSource;

// The reading order. Each value is stored as soon as it is read, so a failure keeps the members
// before it.
constexpr std::array<Member, 34> kMembers{{
    {"ControlName", [](std::string_view v, S& s, A&) -> Error { s.ControlName = std::string(v); return std::nullopt; }},
    {"GaugeSize", [](std::string_view v, S& s, A&) { return readPairInto(v, s.GaugeSize); }},
    {"GaugePosition", [](std::string_view v, S& s, A&) -> Error {
       auto position = gv::readTruncatedInt(v);
       if (!position) return badForm(v, "a number that fits an integer");
       s.GaugePosition = static_cast<GaugePositionEnum>(*position);
       return std::nullopt;
     }},
    {"GaugePositonOffset", [](std::string_view v, S& s, A&) { return readPairInto(v, s.GaugePositionOffset); }},
    {"SpeedoNeedleOffset", [](std::string_view v, S& s, A&) { return readPairInto(v, s.SpeedoNeedleOffset); }},
    {"SpeedoNeedleSize", [](std::string_view v, S& s, A&) { return readPairInto(v, s.SpeedoNeedleSize); }},
    {"SpeedoNeedleCenterDistance", [](std::string_view v, S& s, A&) { return readFloatInto(v, s.SpeedoNeedleCenterDistance); }},
    {"SpeedoCapSize", [](std::string_view v, S& s, A&) { return readPairInto(v, s.SpeedoCapSize); }},
    {"SpeedoNeedleMinValueAngle", [](std::string_view v, S& s, A&) { return readFloatInto(v, s.SpeedoNeedleMinValueAngle); }},
    {"SpeedoNeedleMaxValueAngle", [](std::string_view v, S& s, A&) { return readFloatInto(v, s.SpeedoNeedleMaxValueAngle); }},
    {"SpeedoNeedleMaxValue", [](std::string_view v, S& s, A&) -> Error {
       auto whole = gv::readInt16(v);
       if (!whole) return badForm(v, "a whole number from -32768 to 32767");
       s.SpeedoNeedleMaxValue = static_cast<float>(*whole);
       return std::nullopt;
     }},
    {"SpeedTextOffset", [](std::string_view v, S& s, A&) { return readPairInto(v, s.SpeedTextOffset); }},
    {"EnableRpm", [](std::string_view v, S& s, A&) { return readFlagInto(v, s.EnableRPM); }},
    {"RpmNeedleOffset", [](std::string_view v, S& s, A&) { return readPairInto(v, s.RPMNeedleOffset); }},
    {"RPMNeedleSize", [](std::string_view v, S& s, A&) { return readPairInto(v, s.RPMNeedleSize); }},
    {"RpmCapSize", [](std::string_view v, S& s, A&) { return readPairInto(v, s.RPMCapSize); }},
    {"RpmNeedleCenterDistance", [](std::string_view v, S& s, A&) { return readFloatInto(v, s.RPMNeedleCenterDistance); }},
    {"RpmNeedleMinValueAngle", [](std::string_view v, S& s, A&) { return readFloatInto(v, s.RPMNeedleMinValueAngle); }},
    {"RpmNeedleMaxValueAngle", [](std::string_view v, S& s, A&) { return readFloatInto(v, s.RPMNeedleMaxValueAngle); }},
    {"RpmNeedleMaxValue", [](std::string_view v, S& s, A&) { return readFloatInto(v, s.RPMNeedleMaxValue); }},
    {"RpmTextOffset", [](std::string_view v, S& s, A&) { return readPairInto(v, s.RPMTextOffset); }},
    {"GearTextOffset", [](std::string_view v, S& s, A&) { return readPairInto(v, s.GearTextOffset); }},
    {"ShowSpeedText", [](std::string_view v, S& s, A&) { return readFlagInto(v, s.ShowSpeedText); }},
    {"ShowSpeedUnitText", [](std::string_view v, S& s, A&) { return readFlagInto(v, s.ShowSpeedUnitText); }},
    {"SpeedUnitText", [](std::string_view v, S& s, A&) -> Error { s.SpeedUnitText = std::string(v); return std::nullopt; }},
    {"SpeedUnitTextOffset", [](std::string_view v, S& s, A&) { return readPairInto(v, s.SpeedUnitTextOffset); }},
    {"ShowRpmText", [](std::string_view v, S& s, A&) { return readFlagInto(v, s.ShowRPMText); }},
    {"ShowGearText", [](std::string_view v, S& s, A&) { return readFlagInto(v, s.ShowGearText); }},
    {"SpeedoSkin", [](std::string_view v, S& s, A& a) {
       return readResource(v, s.SpeedoSkin, &GaugeAssetSource::skin, a, "GUI skin");
     }},
    {"GaugeDialTexture", [](std::string_view v, S& s, A& a) { return readTexture(v, s.GaugeDial, a); }},
    {"SpeedoCapTexture", [](std::string_view v, S& s, A& a) { return readTexture(v, s.SpeedoCapTexture, a); }},
    {"SpeedoNeedleTexture", [](std::string_view v, S& s, A& a) { return readTexture(v, s.SpeedoNeedleTexture, a); }},
    {"RpmCapTexture", [](std::string_view v, S& s, A& a) { return readTexture(v, s.RPMCapTexture, a); }},
    {"RpmNeedleTexture", [](std::string_view v, S& s, A& a) { return readTexture(v, s.RPMNeedleTexture, a); }},
}};

constexpr std::array<std::string_view, 34> kReadOrder = [] {
  std::array<std::string_view, 34> keys{};
  for (std::size_t i = 0; i < kMembers.size(); ++i) keys[i] = kMembers[i].key;
  return keys;
}();

constexpr std::array<std::string_view, 34> kWriteOrder{
    "ControlName", "GaugeSize", "GaugePosition", "GaugePositonOffset", "SpeedoNeedleOffset",
    "SpeedoNeedleSize", "SpeedoCapSize", "SpeedoNeedleCenterDistance",
    "SpeedoNeedleMinValueAngle", "SpeedoNeedleMaxValueAngle", "SpeedoNeedleMaxValue",
    "SpeedTextOffset", "EnableRpm", "RpmNeedleOffset", "RpmNeedleCenterDistance",
    "RpmNeedleMinValueAngle", "RpmNeedleMaxValueAngle", "RpmNeedleMaxValue", "RpmCapSize",
    "RPMNeedleSize", "RpmTextOffset", "GearTextOffset", "ShowSpeedText", "ShowSpeedUnitText",
    "SpeedUnitText", "SpeedUnitTextOffset", "ShowRpmText", "ShowGearText", "SpeedoSkin",
    "GaugeDialTexture", "SpeedoCapTexture", "SpeedoNeedleTexture", "RpmCapTexture",
    "RpmNeedleTexture"};

std::string writtenValue(std::string_view key, const SpeedometerSettings& s) {
  auto name = [](const auto& resource) { return resource.isSet() ? resource.name : std::string(); };
  if (key == "ControlName") return s.ControlName;
  if (key == "GaugeSize") return gv::writePair(s.GaugeSize);
  if (key == "GaugePosition") return std::to_string(static_cast<int>(s.GaugePosition));
  if (key == "GaugePositonOffset") return gv::writePair(s.GaugePositionOffset);
  if (key == "SpeedoNeedleOffset") return gv::writePair(s.SpeedoNeedleOffset);
  if (key == "SpeedoNeedleSize") return gv::writePair(s.SpeedoNeedleSize);
  if (key == "SpeedoCapSize") return gv::writePair(s.SpeedoCapSize);
  if (key == "SpeedoNeedleCenterDistance") return gv::writeFloat(s.SpeedoNeedleCenterDistance);
  if (key == "SpeedoNeedleMinValueAngle") return gv::writeFloat(s.SpeedoNeedleMinValueAngle);
  if (key == "SpeedoNeedleMaxValueAngle") return gv::writeFloat(s.SpeedoNeedleMaxValueAngle);
  if (key == "SpeedoNeedleMaxValue") return gv::writeFloat(s.SpeedoNeedleMaxValue);
  if (key == "SpeedTextOffset") return gv::writePair(s.SpeedTextOffset);
  if (key == "EnableRpm") return gv::writeFlag(s.EnableRPM);
  if (key == "RpmNeedleOffset") return gv::writePair(s.RPMNeedleOffset);
  if (key == "RpmNeedleCenterDistance") return gv::writeFloat(s.RPMNeedleCenterDistance);
  if (key == "RpmNeedleMinValueAngle") return gv::writeFloat(s.RPMNeedleMinValueAngle);
  if (key == "RpmNeedleMaxValueAngle") return gv::writeFloat(s.RPMNeedleMaxValueAngle);
  if (key == "RpmNeedleMaxValue") return gv::writeFloat(s.RPMNeedleMaxValue);
  if (key == "RpmCapSize") return gv::writePair(s.RPMCapSize);
  if (key == "RPMNeedleSize") return gv::writePair(s.RPMNeedleSize);
  if (key == "RpmTextOffset") return gv::writePair(s.RPMTextOffset);
  if (key == "GearTextOffset") return gv::writePair(s.GearTextOffset);
  if (key == "ShowSpeedText") return gv::writeFlag(s.ShowSpeedText);
  if (key == "ShowSpeedUnitText") return gv::writeFlag(s.ShowSpeedUnitText);
  if (key == "SpeedUnitText") return s.SpeedUnitText;
  if (key == "SpeedUnitTextOffset") return gv::writePair(s.SpeedUnitTextOffset);
  if (key == "ShowRpmText") return gv::writeFlag(s.ShowRPMText);
  if (key == "ShowGearText") return gv::writeFlag(s.ShowGearText);
  if (key == "SpeedoSkin") return name(s.SpeedoSkin);
  if (key == "GaugeDialTexture") return name(s.GaugeDial);
  if (key == "SpeedoCapTexture") return name(s.SpeedoCapTexture);
  if (key == "SpeedoNeedleTexture") return name(s.SpeedoNeedleTexture);
  if (key == "RpmCapTexture") return name(s.RPMCapTexture);
  if (key == "RpmNeedleTexture") return name(s.RPMNeedleTexture);
  return {};
}

// A first pass over the text that builds nothing: it checks the syntax and stops at the first
// nesting level or member count that no real configuration comes near. The ordered document
// inserts members in linear time each, so the member count bounds the second pass too.
class LimitCheck : public nlohmann::json_sax<GaugeJson> {
 public:
  std::string error;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override {
    if (++members_ <= kGaugeMaxMembers) return true;
    error = "document has more than " + std::to_string(kGaugeMaxMembers) + " members";
    return false;
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // "[json.exception.parse_error.101] parse error at line 1, ..." → "parse error at line 1, ..."
    std::string_view what = e.what();
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    error = std::string(what);
    return false;
  }

 private:
  bool enter() {
    if (++depth_ <= kGaugeMaxNesting) return true;
    error = "document nests deeper than " + std::to_string(kGaugeMaxNesting) + " levels";
    return false;
  }
  bool leave() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  std::size_t members_ = 0;
};

}  // namespace

std::string stripGaugeComments(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    std::size_t next = end;
    if (end == std::string_view::npos) {
      end = next = text.size();
    } else {
      next = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    std::string_view line = text.substr(pos, end - pos);
    bool comment = line.size() >= 3 && line.starts_with("//");
    if (!comment) joined.append(line);
    pos = next;
  }
  return joined;
}

GaugeParseResult parseGaugeDocument(std::string_view text) {
  GaugeParseResult result;
  if (text.size() > kGaugeMaxDocumentBytes) {
    result.error = "document is larger than " + std::to_string(kGaugeMaxDocumentBytes) + " bytes";
    return result;
  }
  LimitCheck check;
  bool valid = GaugeJson::sax_parse(text.begin(), text.end(), &check);
  if (!valid) {
    result.error = check.error.empty() ? "not a JSON document" : check.error;
    return result;
  }
  try {
    result.document = GaugeJson::parse(text.begin(), text.end());
  } catch (const GaugeJson::exception& e) {
    result.error = e.what();  // the first pass has already refused what this could refuse
  }
  return result;
}

GaugeLoadResult applyGaugeDocument(const GaugeJson& document, SpeedometerSettings& settings,
                                   GaugeAssetSource& assets) {
  GaugeLoadResult result;
  auto data = document.is_object() ? document.find(kGaugeDataKey) : document.end();
  if (!document.is_object() || data == document.end() || !data->is_object()) {
    result.status = GaugeLoadStatus::NoData;
    result.message = "no \"" + std::string(kGaugeDataKey) + "\" object";
    return result;
  }
  if (auto position = data->find("GaugePosition");
      position != data->end() && position->is_string() && position->get_ref<const std::string&>().empty()) {
    result.status = GaugeLoadStatus::EmptyPosition;
    return result;
  }
  for (const Member& member : kMembers) {
    auto found = data->find(member.key);
    Error error;
    if (found == data->end()) {
      error = "is missing";
    } else if (!found->is_string()) {
      error = std::string("is a ") + found->type_name() + ", not a string";
    } else {
      error = member.read(found->get_ref<const std::string&>(), settings, assets);
    }
    if (error) {
      result.status = GaugeLoadStatus::Stopped;
      result.member = std::string(member.key);
      result.message = "\"" + result.member + "\" " + *error;
      return result;
    }
  }
  result.status = GaugeLoadStatus::Loaded;
  return result;
}

std::optional<GaugeJson> buildGaugeDocument(const GaugeJson& templateDocument,
                                            const SpeedometerSettings& settings) {
  if (!templateDocument.is_object()) return std::nullopt;
  auto data = templateDocument.find(kGaugeDataKey);
  if (data == templateDocument.end() || !data->is_object()) return std::nullopt;
  GaugeJson document = templateDocument;
  GaugeJson& members = document[std::string(kGaugeDataKey)];
  for (std::string_view key : kWriteOrder) members[std::string(key)] = writtenValue(key, settings);
  return document;
}

std::span<const std::string_view> gaugeReadOrder() { return kReadOrder; }
std::span<const std::string_view> gaugeWriteOrder() { return kWriteOrder; }

}  // namespace velmorine
