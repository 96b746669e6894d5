/*
 * Turns a gauge configuration resource or file into the text that the parser takes. ReadJSONFile
 * finds the resource and passes its path to readFile, which checks file type and size before
 * reading the content. readFile only reports failures through its error string, while ReadJSONFile
 * logs them and returns an empty string.
 */
#include "velmorine/gauge/speedometer_ui_helper.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/resources.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/gauge/gauge_document.hpp"

namespace velmorine {

std::optional<std::string> SpeedometerUIHelper::readFile(const std::filesystem::path& path,
                                                         std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "not a readable file";
    return std::nullopt;
  }
  auto size = std::filesystem::file_size(path, ec);
  // The comment lines may make a file larger than its document; allow for them generously.
  if (ec || size > 4 * kGaugeMaxDocumentBytes) {
    error = ec ? "size unknown" : "larger than a gauge configuration can be";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    // Streaming an empty buffer sets the fail bit because no characters were inserted. A file of
    // size zero is therefore let through and gives empty text instead of an error.
    if (size != 0) {
      error = "not a readable file";
      return std::nullopt;
    }
  }
  std::string_view content = text.view();
  // Text resources are UTF-8; editors that save a byte-order mark put it before the first line.
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  return stripGaugeComments(content);
}

std::string SpeedometerUIHelper::ReadJSONFile(std::string_view FileName) {
  const std::string fileName(FileName);
  auto path = engine::Resources::findAsset("text/" + fileName + ".txt");
  std::string error;
  std::optional<std::string> text;
  if (path) text = readFile(*path, error);
  if (!text) {
    engine::log::warning(fileName + ".txt not found in RESOURCES folder or its not readable!");
    // The error is empty when the asset was not found at all, so that case logs only the warning
    // above.
    if (!error.empty()) engine::log::error("Gauge configuration " + fileName + ".txt: " + error);
    return "";
  }
  return *text;
}

}  // namespace velmorine
