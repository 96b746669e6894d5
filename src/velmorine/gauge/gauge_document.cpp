/*
 * Converts between gauge configuration text and SpeedometerSettings. Text with comment lines goes
 * through stripGaugeComments first, then parseGaugeDocument checks and builds the JSON, and
 * applyGaugeDocument copies its members into the settings. buildGaugeDocument goes the other way,
 * writing the settings into a copy of a template document. Both directions work from the kMembers
 * table, which ties each document key to a text form and a settings field.
 */
#include "velmorine/gauge/gauge_document.hpp"

#include <array>

#include "velmorine/gauge/gauge_values.hpp"

namespace velmorine {
namespace {

namespace gv = gauge_values;

// A member's value as it can appear in a one-line message: short, without control characters.
std::string quoted(std::string_view value) {
  // The limit counts bytes: a value of exactly 40 is shown whole, and one of 41 is cut to 40 and
  // followed by "...".
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size() && i < kShown; ++i) {
    char c = value[i];
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, count as below 0x20 and turn into a question mark.
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  }
  if (value.size() > kShown) out += "...";
  out += "\"";
  return out;
}

using Error = std::optional<std::string>;

// A filled Error is the reason for a failure and an empty one means success. The text continues
// after the member name that applyGaugeDocument puts in front, giving for example: "GaugeSize"
// "abc" is not a pair of numbers "x,y".
Error badForm(std::string_view value, std::string_view form) {
  return quoted(value) + " is not " + std::string(form);
}

// How a member's text maps onto its field. Each member names its field through exactly one
// pointer, chosen by its form.
enum class Form { Text, Pair, Float, WholeInt16, Position, Flag, Texture, Skin };

using S = SpeedometerSettings;

// One row of the table. Position and Skin rows leave all the pointers null, because readMember and
// writeMember go straight to the single field of that form. The helpers below fill the pointers by
// position, so reordering these fields means changing the helpers too. Keys are spelled as
// documents spell them, which is not always the field's own name: EnableRpm fills EnableRPM.
struct Member {
  std::string_view key;
  Form form;
  std::string S::*text = nullptr;
  engine::Vec2 S::*pair = nullptr;
  float S::*number = nullptr;
  bool S::*flag = nullptr;
  GaugeTexture S::*texture = nullptr;
};

constexpr Member text(std::string_view k, std::string S::*f) { return {k, Form::Text, f}; }
constexpr Member pair(std::string_view k, engine::Vec2 S::*f) {
  return {k, Form::Pair, nullptr, f};
}
constexpr Member number(std::string_view k, float S::*f) {
  return {k, Form::Float, nullptr, nullptr, f};
}
// The field is a float, but the document may hold only a whole number in the 16-bit range.
// SpeedoNeedleMaxValue is read this way, while RpmNeedleMaxValue uses the plain float form.
constexpr Member int16(std::string_view k, float S::*f) {
  return {k, Form::WholeInt16, nullptr, nullptr, f};
}
constexpr Member flag(std::string_view k, bool S::*f) {
  return {k, Form::Flag, nullptr, nullptr, nullptr, f};
}
constexpr Member texture(std::string_view k, GaugeTexture S::*f) {
  return {k, Form::Texture, nullptr, nullptr, nullptr, nullptr, f};
}

// The reading order. Each value is stored as soon as it is read, so a failure keeps the members
// before it.
constexpr std::array<Member, 34> kMembers{{
    text("ControlName", &S::ControlName),
    pair("GaugeSize", &S::GaugeSize),
    {"GaugePosition", Form::Position},
    pair("GaugePositonOffset", &S::GaugePositionOffset),
    pair("SpeedoNeedleOffset", &S::SpeedoNeedleOffset),
    pair("SpeedoNeedleSize", &S::SpeedoNeedleSize),
    number("SpeedoNeedleCenterDistance", &S::SpeedoNeedleCenterDistance),
    pair("SpeedoCapSize", &S::SpeedoCapSize),
    number("SpeedoNeedleMinValueAngle", &S::SpeedoNeedleMinValueAngle),
    number("SpeedoNeedleMaxValueAngle", &S::SpeedoNeedleMaxValueAngle),
    int16("SpeedoNeedleMaxValue", &S::SpeedoNeedleMaxValue),
    pair("SpeedTextOffset", &S::SpeedTextOffset),
    flag("EnableRpm", &S::EnableRPM),
    pair("RpmNeedleOffset", &S::RPMNeedleOffset),
    pair("RPMNeedleSize", &S::RPMNeedleSize),
    pair("RpmCapSize", &S::RPMCapSize),
    number("RpmNeedleCenterDistance", &S::RPMNeedleCenterDistance),
    number("RpmNeedleMinValueAngle", &S::RPMNeedleMinValueAngle),
    number("RpmNeedleMaxValueAngle", &S::RPMNeedleMaxValueAngle),
    number("RpmNeedleMaxValue", &S::RPMNeedleMaxValue),
    pair("RpmTextOffset", &S::RPMTextOffset),
    pair("GearTextOffset", &S::GearTextOffset),
    flag("ShowSpeedText", &S::ShowSpeedText),
    flag("ShowSpeedUnitText", &S::ShowSpeedUnitText),
    text("SpeedUnitText", &S::SpeedUnitText),
    pair("SpeedUnitTextOffset", &S::SpeedUnitTextOffset),
    flag("ShowRpmText", &S::ShowRPMText),
    flag("ShowGearText", &S::ShowGearText),
    {"SpeedoSkin", Form::Skin},
    texture("GaugeDialTexture", &S::GaugeDial),
    texture("SpeedoCapTexture", &S::SpeedoCapTexture),
    texture("SpeedoNeedleTexture", &S::SpeedoNeedleTexture),
    texture("RpmCapTexture", &S::RPMCapTexture),
    texture("RpmNeedleTexture", &S::RPMNeedleTexture),
}};

template <class T>
Error readResource(std::string_view value, GaugeResource<T>& field, GaugeAssetLookup<T> found,
                   std::string_view kind) {
  // The lookup was already done by the caller; a resource of the wrong kind is refused before the
  // field is touched.
  if (found.wrongKind)
    return quoted(value) + " names a resource that is not a " + std::string(kind);
  field.set(std::string(value), found.asset);  // a name that finds nothing leaves the field unset
  return std::nullopt;
}

// Reads one member's text into its field; the reason when the text is not in the member's form.
Error readMember(const Member& m, const std::string& v, S& s, GaugeAssetSource& assets) {
  // The form must match the pointer set in the row, since each case dereferences its own pointer
  // without a check. A value that does not parse returns before its field is assigned, so the old
  // value stays.
  switch (m.form) {
    case Form::Text: s.*m.text = v; return std::nullopt;
    case Form::Pair:
      if (auto p = gv::readPair(v)) {
        s.*m.pair = *p;
        return std::nullopt;
      }
      return badForm(v, "a pair of numbers \"x,y\"");
    case Form::Float:
      if (auto f = gv::readFloat(v)) {
        s.*m.number = *f;
        return std::nullopt;
      }
      return badForm(v, "a number");
    case Form::WholeInt16:
      if (auto w = gv::readInt16(v)) {
        // The conversion is exact, as a float represents all 16-bit whole numbers.
        s.*m.number = static_cast<float>(*w);
        return std::nullopt;
      }
      return badForm(v, "a whole number from -32768 to 32767");
    case Form::Position:
      if (auto p = gv::readTruncatedInt(v)) {
        s.GaugePosition = static_cast<GaugePositionEnum>(*p);
        return std::nullopt;
      }
      return badForm(v, "a number that fits an integer");
    case Form::Flag:
      if (auto b = gv::readFlag(v)) {
        s.*m.flag = *b;
        return std::nullopt;
      }
      return badForm(v, "\"True\" or \"False\"");
    case Form::Texture:
      // An empty text means no texture: it clears the field without a lookup and counts as
      // success.
      if (v.empty()) {
        (s.*m.texture).clear();
        return std::nullopt;
      }
      return readResource(v, s.*m.texture, assets.texture(v), "texture");
    case Form::Skin:
      if (v.empty()) {
        s.SpeedoSkin.clear();
        return std::nullopt;
      }
      return readResource(v, s.SpeedoSkin, assets.skin(v), "GUI skin");
  }
  return std::nullopt;
}

// The member's field in the form the reader takes back.
std::string writeMember(const Member& m, const S& s) {
  // An unset resource is written as an empty string, which readMember turns back into a cleared
  // field.
  auto name = [](const auto& resource) { return resource.isSet() ? resource.name : std::string(); };
  switch (m.form) {
    case Form::Text: return s.*m.text;
    case Form::Pair: return gv::writePair(s.*m.pair);
    case Form::Float:
    case Form::WholeInt16: return gv::writeFloat(s.*m.number);  // 240 is written "240"
    case Form::Position: return std::to_string(static_cast<int>(s.GaugePosition));
    case Form::Flag: return gv::writeFlag(s.*m.flag);
    case Form::Texture: return name(s.*m.texture);
    case Form::Skin: return name(s.SpeedoSkin);
  }
  return {};
}

// A linear search is enough for a table this small. The key must match exactly, including the
// mixed RPM and Rpm spellings.
const Member& memberNamed(std::string_view key) {
  for (const Member& m : kMembers)
    if (m.key == key) return m;
  return kMembers.front();  // every key of the write order is a member
}

// Built from kMembers at compile time, so the published reading order cannot drift from the order
// that applyGaugeDocument follows.
constexpr std::array<std::string_view, 34> kReadOrder = [] {
  std::array<std::string_view, 34> keys{};
  for (std::size_t i = 0; i < kMembers.size(); ++i) keys[i] = kMembers[i].key;
  return keys;
}();

// Holds the same 34 keys as kMembers in a slightly different order; SpeedoCapSize, for one, comes
// before SpeedoNeedleCenterDistance here and after it there. A new member has to be added to both
// lists and the array sizes raised. A key missing from kMembers would make memberNamed fall back
// to the first row and write the ControlName value under it.
constexpr std::array<std::string_view, 34> kWriteOrder{"ControlName",
                                                       "GaugeSize",
                                                       "GaugePosition",
                                                       "GaugePositonOffset",
                                                       "SpeedoNeedleOffset",
                                                       "SpeedoNeedleSize",
                                                       "SpeedoCapSize",
                                                       "SpeedoNeedleCenterDistance",
                                                       "SpeedoNeedleMinValueAngle",
                                                       "SpeedoNeedleMaxValueAngle",
                                                       "SpeedoNeedleMaxValue",
                                                       "SpeedTextOffset",
                                                       "EnableRpm",
                                                       "RpmNeedleOffset",
                                                       "RpmNeedleCenterDistance",
                                                       "RpmNeedleMinValueAngle",
                                                       "RpmNeedleMaxValueAngle",
                                                       "RpmNeedleMaxValue",
                                                       "RpmCapSize",
                                                       "RPMNeedleSize",
                                                       "RpmTextOffset",
                                                       "GearTextOffset",
                                                       "ShowSpeedText",
                                                       "ShowSpeedUnitText",
                                                       "SpeedUnitText",
                                                       "SpeedUnitTextOffset",
                                                       "ShowRpmText",
                                                       "ShowGearText",
                                                       "SpeedoSkin",
                                                       "GaugeDialTexture",
                                                       "SpeedoCapTexture",
                                                       "SpeedoNeedleTexture",
                                                       "RpmCapTexture",
                                                       "RpmNeedleTexture"};

// A first pass over the text that builds nothing: it checks the syntax and stops at the first
// nesting level or member count that no real configuration comes near. The ordered document
// inserts members in linear time each, so the member count bounds the second pass too.
class LimitCheck : public nlohmann::json_sax<GaugeJson> {
 public:
  // Stays empty unless a limit or a syntax error stops the pass; parseGaugeDocument reads it
  // afterwards.
  std::string error;

  // Returning true tells the parser to go on. Plain values are never refused, since only nesting
  // and member names are counted.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override {
    // Members are counted over the whole document, not per object. The limit itself is still
    // allowed; the next key stops the parse.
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
    // The library's bracketed tag is dropped together with the "] " that closes it, hence the 2. A
    // message without that tag is kept whole.
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    error = std::string(what);
    return false;
  }

 private:
  bool enter() {
    // Objects and arrays share one depth counter, which leave() lowers again, so siblings do not
    // add up. For example, [[],[]] reaches depth 2, not 3.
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
      // A "\r\n" pair is consumed as one break, and a lone "\r" or "\n" also ends a line.
      next = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    std::string_view line = text.substr(pos, end - pos);
    // Only a line with the slashes in its first column and at least one more character is dropped.
    // An indented comment, one after a value, or a bare "//" stays in the text.
    bool comment = line.size() >= 3 && line.starts_with("//");
    if (!comment) joined.append(line);
    pos = next;
  }
  return joined;
}

GaugeParseResult parseGaugeDocument(std::string_view text) {
  GaugeParseResult result;
  // The size is tested before any parsing, so an oversized text costs no more than this
  // comparison.
  if (text.size() > kGaugeMaxDocumentBytes) {
    result.error = "document is larger than " + std::to_string(kGaugeMaxDocumentBytes) + " bytes";
    return result;
  }
  LimitCheck check;
  // The checking pass sees the same text as the building pass below, so the document is built only
  // once its syntax, depth and member count have been accepted.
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

// Copies the members into the settings in kMembers order and stops at the first one that is
// missing or unreadable. Nothing is rolled back: if GaugeSize is bad, ControlName has already been
// replaced while the later fields keep their old values. The result names the member that stopped
// it.
GaugeLoadResult applyGaugeDocument(const GaugeJson& document, SpeedometerSettings& settings,
                                   GaugeAssetSource& assets) {
  GaugeLoadResult result;
  auto data = document.is_object() ? document.find(kGaugeDataKey) : document.end();
  // The object test comes first, so the iterator is dereferenced only when it points at a real
  // entry.
  if (!document.is_object() || data == document.end() || !data->is_object()) {
    result.status = GaugeLoadStatus::NoData;
    result.message = "no \"" + std::string(kGaugeDataKey) + "\" object";
    return result;
  }
  // An empty position is looked for ahead of the loop so that this outcome leaves the settings
  // untouched, even ControlName, which the loop would store first. A missing position, or one that
  // is not a string, is left for the loop to report.
  if (auto position = data->find("GaugePosition");
      position != data->end() && position->is_string() &&
      position->get_ref<const std::string&>().empty()) {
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
      error = readMember(member, found->get_ref<const std::string&>(), settings, assets);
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

// Returns nothing when the template has no data object to write into. Otherwise the settings
// replace the known members in a copy, and anything else in the template is carried over
// unchanged.
std::optional<GaugeJson> buildGaugeDocument(const GaugeJson& templateDocument,
                                            const SpeedometerSettings& settings) {
  if (!templateDocument.is_object()) return std::nullopt;
  auto data = templateDocument.find(kGaugeDataKey);
  if (data == templateDocument.end() || !data->is_object()) return std::nullopt;
  GaugeJson document = templateDocument;
  GaugeJson& members = document[std::string(kGaugeDataKey)];
  for (std::string_view key : kWriteOrder) {
    // Values are stored as strings, the only type applyGaugeDocument accepts. A member the
    // template already has keeps its place and new ones are appended, so kWriteOrder shows only
    // where the template lacks members.
    members[std::string(key)] = writeMember(memberNamed(key), settings);
  }
  return document;
}

// Both spans view constant arrays that last as long as the program, so callers may keep them.
std::span<const std::string_view> gaugeReadOrder() { return kReadOrder; }
std::span<const std::string_view> gaugeWriteOrder() { return kWriteOrder; }

}  // namespace velmorine
