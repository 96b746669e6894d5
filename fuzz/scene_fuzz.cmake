# The scene loader fuzz target (clang with libFuzzer only). The core's sources are compiled into
# the target so that the fuzzer's coverage guidance sees the loader and the field reader.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer")
  check_cxx_source_compiles(
    "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
    VELMORINE_HAVE_LIBFUZZER_SCENES)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(VELMORINE_HAVE_LIBFUZZER_SCENES)
    set(CORE_DIR ${PROJECT_SOURCE_DIR}/src/engine/core)
    set(ROAD_DIR ${PROJECT_SOURCE_DIR}/src/engine/road)
    add_executable(scene_loader_fuzz
      ${PROJECT_SOURCE_DIR}/fuzz/scene_loader_fuzz.cpp
      ${CORE_DIR}/layers.cpp ${CORE_DIR}/transform.cpp ${CORE_DIR}/component.cpp
      ${CORE_DIR}/game_object.cpp ${CORE_DIR}/scene.cpp ${CORE_DIR}/engine.cpp
      ${CORE_DIR}/field_reader.cpp ${CORE_DIR}/component_registry.cpp ${CORE_DIR}/scene_loader.cpp
      ${CORE_DIR}/resources.cpp ${ROAD_DIR}/road_geometry.cpp ${ROAD_DIR}/spline_road.cpp)
    target_include_directories(scene_loader_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
    # The road builds its surface's renderer and collider: those modules come as libraries.
    target_link_libraries(scene_loader_fuzz PRIVATE engine_physics engine_render engine_math engine_platform
                          nlohmann_json::nlohmann_json)
    target_compile_options(scene_loader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(scene_loader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    velmorine_defaults(scene_loader_fuzz)
  endif()
endif()
