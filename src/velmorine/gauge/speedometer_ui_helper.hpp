#pragma once
// Reading gauge configuration text: comment lines dropped, lines joined (see gauge_document.hpp).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmorine {

class SpeedometerUIHelper {
 public:
  // The text resource FileName (assets/text/FileName.txt) with comment lines removed and lines
  // joined (a leading UTF-8 byte-order mark is not part of the text). Missing or unreadable: logs
  // the warning FileName + ".txt not found in RESOURCES folder or its not readable!" and returns
  // "". A resource larger than a configuration can be is refused with an error line, also as "".
  static std::string ReadJSONFile(std::string_view FileName);

  // The same for a file given by path (tools, the gauge check command). Nothing, with `error`
  // set to the reason, when the file cannot be read or is too large.
  static std::optional<std::string> readFile(const std::filesystem::path& path, std::string& error);
};

}  // namespace velmorine
