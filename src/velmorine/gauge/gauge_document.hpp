#pragma once
// The gauge configuration document: one JSON object with a member "SpeedometerUIData" whose
// members are all strings. This file holds the pure reading and writing of that document against
// `SpeedometerSettings`; finding textures and skins by name is left to a `GaugeAssetSource`.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "velmorine/gauge/speedometer_settings.hpp"

namespace velmorine {

using GaugeJson = nlohmann::ordered_json;  // keeps the members in document order

constexpr std::string_view kGaugeDataKey = "SpeedometerUIData";
constexpr std::string_view kGaugeEmptyWarning =
    "SPEEDOMETER UI WARNING \r\nJSON File valid but its empty. Please save your settings before "
    "loading template.";
constexpr std::string_view kGaugeImproperWarning =
    "SPEEDOMETER UI WARNING \r\nImproper JSon File! Please use speedometerui-template.txt for "
    "creating your own configuration";

// Limits that keep a hostile document from costing more than a real one ever could. Real
// configurations are about 2 kB, nested 2 deep, with 35 members.
constexpr std::size_t kGaugeMaxDocumentBytes = 1u << 20;
constexpr int kGaugeMaxNesting = 32;
constexpr std::size_t kGaugeMaxMembers = 4096;

// Drops every line of three or more characters that begins with "//" and joins the other lines
// without a separator. Lines end at "\n", "\r\n" or "\r".
std::string stripGaugeComments(std::string_view text);

struct GaugeParseResult {
  std::optional<GaugeJson> document;  // set when the text is a JSON document within the limits
  std::string error;                  // why not, otherwise
};
// Parses comment-stripped text. Refuses texts over kGaugeMaxDocumentBytes, nesting deeper than
// kGaugeMaxNesting and more than kGaugeMaxMembers object members before building anything.
GaugeParseResult parseGaugeDocument(std::string_view text);

// A texture or skin looked up by name: found, missing (asset null, wrongKind false) or a
// resource of another kind (wrongKind true).
template <class T>
struct GaugeAssetLookup {
  const T* asset = nullptr;
  bool wrongKind = false;
};

class GaugeAssetSource {
 public:
  virtual ~GaugeAssetSource() = default;
  virtual GaugeAssetLookup<engine::Texture> texture(const std::string& name) = 0;
  virtual GaugeAssetLookup<engine::GuiSkin> skin(const std::string& name) = 0;
};

enum class GaugeLoadStatus {
  Loaded,         // every member read
  NoData,         // no "SpeedometerUIData" object: nothing changed
  EmptyPosition,  // "GaugePosition" is "": nothing changed, kGaugeEmptyWarning applies
  Stopped,        // a member is missing or unreadable: members before it were stored
};

struct GaugeLoadResult {
  GaugeLoadStatus status = GaugeLoadStatus::NoData;
  std::string member;   // the member the load stopped at (Stopped)
  std::string message;  // one line saying what is wrong with it (Stopped, NoData)
  bool loaded() const { return status == GaugeLoadStatus::Loaded; }
};

// Reads the members of "SpeedometerUIData" in the document's reading order, storing each into
// `settings` as soon as it is read, and stops at the first member that is missing, not a string
// or not in its form. Resource names: "" clears the field, a name that finds nothing leaves it
// unset, a resource of another kind stops the load.
GaugeLoadResult applyGaugeDocument(const GaugeJson& document, SpeedometerSettings& settings,
                                   GaugeAssetSource& assets);

// Writes the settings into a copy of `templateDocument`, keeping its members and their order
// (members it lacks are appended). Nothing when the template has no "SpeedometerUIData" object.
std::optional<GaugeJson> buildGaugeDocument(const GaugeJson& templateDocument,
                                            const SpeedometerSettings& settings);

// The members in the order the reader visits them, and in the order the writer sets them.
std::span<const std::string_view> gaugeReadOrder();
std::span<const std::string_view> gaugeWriteOrder();

}  // namespace velmorine
