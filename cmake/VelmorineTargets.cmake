# Shared settings for every target of the project.
function(velmorine_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Set in a directory (src/engine) whose code is held to shadowing, narrowing and sign-changing
  # conversions too (gcc keeps -Wsign-conversion apart from -Wconversion; clang's includes it).
  if(VELMORINE_STRICT_WARNINGS)
    target_compile_options(${target} PRIVATE -Wshadow -Wconversion -Wsign-conversion)
  endif()
  if(VELMORINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# velmorine_library(NAME SOURCES ... DEPS ...): a static library whose headers are included
# as "engine/<module>/x.hpp" or "velmorine/<module>/x.hpp".
function(velmorine_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  velmorine_defaults(${name})
endfunction()

# velmorine_test(NAME SOURCES ... DEPS ...): one GoogleTest executable, registered with CTest.
function(velmorine_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELMORINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORINE_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
    VELMORINE_BINARY="$<TARGET_FILE:velmorine>")
  velmorine_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# velmorine_bench(NAME SOURCES ... DEPS ...): a Google Benchmark executable (not run by CTest).
function(velmorine_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  velmorine_defaults(${name})
endfunction()
