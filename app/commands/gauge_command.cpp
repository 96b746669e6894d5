/*
 * Loads one gauge configuration file into fresh speedometer settings and reports the outcome as
 * text or as one JSON object. The check reads, parses, applies and rebuilds the document in that
 * order, and the first step that fails ends it with an error naming the file. The rebuilt document
 * supplies the printed values, while the parsed one tells which resource names were asked for. The
 * command callback prints the check's output and only then turns a failure into a UsageError.
 */
#include "commands/gauge_command.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app_context.hpp"
#include "velmorine/gauge/gauge_assets.hpp"
#include "velmorine/gauge/gauge_document.hpp"
#include "velmorine/gauge/speedometer_settings.hpp"
#include "velmorine/gauge/speedometer_ui_helper.hpp"

namespace velmorine::app {
namespace {

// Resource members whose name found nothing: the gauge loads but draws without them.
std::vector<std::string> unresolved(const GaugeJson& data, const SpeedometerSettings& s) {
  std::vector<std::string> out;
  auto check = [&](const char* key, bool set) {
    auto it = data.find(key);
    // Only a non-empty string counts as a request, so an absent, empty or non-string member is not
    // reported even when its setting is unset.
    if (it != data.end() && it->is_string() && !it->get_ref<const std::string&>().empty() && !set) {
      out.emplace_back(key);
    }
  };
  check("SpeedoSkin", s.SpeedoSkin.isSet());
  check("GaugeDialTexture", s.GaugeDial.isSet());
  check("SpeedoCapTexture", s.SpeedoCapTexture.isSet());
  check("SpeedoNeedleTexture", s.SpeedoNeedleTexture.isSet());
  check("RpmCapTexture", s.RPMCapTexture.isSet());
  check("RpmNeedleTexture", s.RPMNeedleTexture.isSet());
  return out;
}

// Gives one line of JSON. Bytes that are not valid UTF-8, as a file name may hold, become
// replacement characters; with the default handler dump would throw.
std::string jsonText(const GaugeJson& value) {
  return value.dump(-1, ' ', false, GaugeJson::error_handler_t::replace);
}

}  // namespace

GaugeCheck checkGaugeFile(const std::string& file, bool json) {
  GaugeCheck check;
  // In text mode a failure leaves output empty and the problem travels in error alone; with JSON
  // both are filled.
  auto failed = [&](const std::string& problem) {
    check.error = file + ": " + problem;
    if (json) {
      GaugeJson result = GaugeJson::object();
      result["file"] = file;
      result["loaded"] = false;
      result["error"] = problem;
      check.output = jsonText(result) + "\n";
    }
    return check;
  };

  std::string readError;
  auto text = SpeedometerUIHelper::readFile(file, readError);
  if (!text) return failed(readError);
  GaugeParseResult parsed = parseGaugeDocument(*text);
  if (!parsed.document) return failed(parsed.error);

  SpeedometerSettings settings;
  GaugeLoadResult load =
      applyGaugeDocument(*parsed.document, settings, velmorine::GaugeAssets::shared());
  switch (load.status) {
    case GaugeLoadStatus::Loaded: break;
    case GaugeLoadStatus::EmptyPosition:
      return failed(
          "\"GaugePosition\" is empty: JSON File valid but its empty. Please save your "
          "settings before loading template.");
    case GaugeLoadStatus::NoData: return failed(load.message);
    case GaugeLoadStatus::Stopped: return failed(load.message + "; the load stopped there");
  }

  // The settings as the writer would save them, in the file's own member order.
  GaugeJson written = *buildGaugeDocument(*parsed.document, settings);
  // A reference into written, which must stay alive and unchanged until the loop below is done.
  const GaugeJson& data = written[std::string(kGaugeDataKey)];
  std::vector<std::string> missing =
      unresolved((*parsed.document)[std::string(kGaugeDataKey)], settings);
  check.loaded = true;
  if (json) {
    GaugeJson result = GaugeJson::object();
    result["file"] = file;
    result["loaded"] = true;
    result["settings"] = data;
    result["notFound"] = missing;
    check.output = jsonText(result) + "\n";
    return check;
  }
  check.output = file + ": loaded\n";
  for (auto it = data.begin(); it != data.end(); ++it) {
    // Strings are taken raw because the line below adds the quotes; jsonText would add a second
    // pair and escapes.
    std::string value = it->is_string() ? it->get<std::string>() : jsonText(*it);
    bool notFound = std::find(missing.begin(), missing.end(), it.key()) != missing.end();
    check.output +=
        "  " + it.key() + " = \"" + value + "\"" + (notFound ? "  (not found)" : "") + "\n";
  }
  return check;
}

void addGaugeCommand(CLI::App& root) {
  auto* gauge = root.add_subcommand("gauge", "Check a gauge configuration file");
  addGlobalOptions(*gauge);
  static std::string file;
  static bool json = false;
  gauge->add_option("--check", file, "The configuration file to load")->required();
  gauge->add_flag("--json", json, "Print one JSON object");
  gauge->callback([] {
    startServices(true, StoreUse::Optional);
    GaugeCheck check = checkGaugeFile(file, json);
    std::fputs(check.output.c_str(), stdout);
    // Flushed before the throw, so the JSON result is out before main prints the error.
    std::fflush(stdout);
    if (!check.loaded) throw UsageError(check.error);
  });
}

}  // namespace velmorine::app
