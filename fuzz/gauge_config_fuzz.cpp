// libFuzzer target for the gauge configuration reader: any bytes go through comment stripping,
// bounded parsing, the member reader and the writer. Build with clang:
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//   cmake --build build/fuzz --target gauge_config_fuzz
//   build/fuzz/tests/velmorine/gauge/gauge_config_fuzz -max_total_time=60 \
//       tests/velmorine/gauge/corpus assets/text
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velmorine/gauge/gauge_document.hpp"
#include "velmorine/gauge/gauge_values.hpp"

namespace {

// Every name is a resource; names starting with 'x' are of the wrong kind. No files are touched.
class AnyAssets : public velmorine::GaugeAssetSource {
 public:
  velmorine::GaugeAssetLookup<engine::Texture> texture(const std::string& name) override {
    return {name.starts_with("x") ? nullptr : reinterpret_cast<const engine::Texture*>(&token_),
            name.starts_with("x")};
  }
  velmorine::GaugeAssetLookup<engine::GuiSkin> skin(const std::string& name) override {
    return {name.starts_with("x") ? nullptr : reinterpret_cast<const engine::GuiSkin*>(&token_),
            name.starts_with("x")};
  }

 private:
  int token_ = 0;  // stands for a loaded resource; never dereferenced
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string stripped = velmorine::stripGaugeComments(text);
  velmorine::GaugeParseResult parsed = velmorine::parseGaugeDocument(stripped);
  if (!parsed.document) {
    if (parsed.error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  velmorine::SpeedometerSettings settings;
  AnyAssets assets;
  velmorine::GaugeLoadResult load =
      velmorine::applyGaugeDocument(*parsed.document, settings, assets);
  if (auto built = velmorine::buildGaugeDocument(*parsed.document, settings)) {
    // What the writer produces must read back to the same settings when the load was complete.
    std::string again = built->dump(-1, ' ', false, velmorine::GaugeJson::error_handler_t::replace);
    if (load.loaded()) {
      velmorine::GaugeParseResult reparsed = velmorine::parseGaugeDocument(again);
      if (!reparsed.document) std::abort();
      velmorine::SpeedometerSettings second;
      if (!velmorine::applyGaugeDocument(*reparsed.document, second, assets).loaded()) std::abort();
      if (velmorine::buildGaugeDocument(*reparsed.document, second) != *built) std::abort();
    }
  }
  // The value readers on the raw bytes too.
  namespace gv = velmorine::gauge_values;
  (void)gv::readPair(text);
  (void)gv::readInt16(text);
  (void)gv::readTruncatedInt(text);
  if (auto f = gv::readFloat(text)) {
    if (gv::readFloat(gv::writeFloat(*f)) != f) std::abort();
    (void)gv::writeRounded(*f);
  }
  return 0;
}
