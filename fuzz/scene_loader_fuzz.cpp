// libFuzzer target for the scene and template loader: any bytes given as a scene file must load
// or be refused with logged errors, never crash, and leave the engine resettable. A probe
// component reads every kind of field the loader offers; the road tool adds a real component
// with validation of its own.
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//   cmake --build build/fuzz --target scene_loader_fuzz
//   build/fuzz/fuzz/scene_loader_fuzz fuzz/scene_corpus -max_total_time=60
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/component_registry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/log.hpp"
#include "engine/road/spline_road.hpp"

namespace {

struct Probe : engine::Component {
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  engine::Vec3 v;
  engine::Quat q;
  engine::Color c;
  engine::Ref<engine::GameObject> object;
  engine::Ref<Probe> other;
  std::vector<engine::Ref<engine::GameObject>> objects;
  std::vector<float> numbers;
};

void setUp() {
  engine::log::setQuiet(true);
  engine::Engine::instance().setHeadless(true);
  engine::SplineRoad::registerTypes();
  engine::ComponentRegistry::add<Probe>("Probe", [](Probe& p, engine::FieldReader& r) {
    r.field("b", p.b).field("i", p.i).field("f", p.f).field("s", p.s).field("v", p.v);
    r.field("q", p.q).field("c", p.c).field("object", p.object).field("other", p.other);
    r.field("objects", p.objects).field("numbers", p.numbers);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("velmorine_scene_fuzz_" + std::to_string(getpid()) + ".json");
  if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  } else {
    return 0;
  }
  engine::Engine& e = engine::Engine::instance();
  engine::SceneLoader::loadSceneFile(file, e.activeScene());
  e.runFrame();  // the new objects' first moments run too
  e.reset();
  return 0;
}
