include_guard(GLOBAL)
# The gauge configuration fuzz target, built only by clang where libFuzzer links. The reader's
# sources are compiled into the target so that libFuzzer's coverage guidance sees them.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer")
  check_cxx_source_compiles(
    "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
    VELMORINE_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(VELMORINE_HAVE_LIBFUZZER)
    add_executable(gauge_config_fuzz
      ${PROJECT_SOURCE_DIR}/fuzz/gauge_config_fuzz.cpp
      ${PROJECT_SOURCE_DIR}/src/velmorine/gauge/gauge_values.cpp
      ${PROJECT_SOURCE_DIR}/src/velmorine/gauge/gauge_document.cpp)
    target_include_directories(gauge_config_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(gauge_config_fuzz PRIVATE nlohmann_json::nlohmann_json)
    target_compile_options(gauge_config_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(gauge_config_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    velmorine_defaults(gauge_config_fuzz)
  endif()
endif()
