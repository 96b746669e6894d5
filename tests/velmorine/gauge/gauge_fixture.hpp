#pragma once
// A clean engine with an assets directory of the test's own (text/, skins/, textures/), a GUI
// recorder, and in-memory textures "t_*" that the gauge documents can name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/gui/gui_recorder.hpp"
#include "engine/gui/texture.hpp"
#include "engine/platform/data_paths.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/registry.hpp"

namespace velmorine::gauge_testing {

class GaugeTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    previousAssets_ = engine::DataPaths::assetsDir();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    assets_ = std::filesystem::path(::testing::TempDir()) / "gauge_assets" /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(assets_);
    for (const char* sub : {"text", "skins", "textures"})
      std::filesystem::create_directories(assets_ / sub);
    engine::DataPaths::setAssetsDir(assets_);
    engine::Texture::clearCache();
    engine::Engine::instance().setScreenSize(1280, 720);
    writeFile("skins/t_skin.json", R"({"styles":{"SpeedoText":{"fontSize":20}}})");
  }
  void TearDown() override {
    engine::Texture::clearCache();
    engine::DataPaths::setAssetsDir(previousAssets_);
    EngineTest::TearDown();
  }

  void writeFile(const std::string& relative, const std::string& text) {
    std::ofstream(assets_ / relative, std::ios::binary) << text;
  }
  // An in-memory texture of the given size, found by name like a file would be.
  static const engine::Texture* makeTexture(const std::string& name, int w, int h) {
    return engine::Texture::create(name, w, h,
                                   std::vector<std::uint8_t>(std::size_t(w) * h * 4, 255));
  }

  std::filesystem::path assets_;
  std::filesystem::path previousAssets_;
};

}  // namespace velmorine::gauge_testing
