# Every dependency is a Debian 12 package; see scripts/deps.sh for the package names.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(SDL2 REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

# Bullet's own CMake config is broken on Debian; pkg-config works.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(HIREDIS REQUIRED IMPORTED_TARGET hiredis)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

# libnoise ships neither a pkg-config nor a CMake file.
find_path(LIBNOISE_INCLUDE_DIR libnoise/noise.h REQUIRED)
find_library(LIBNOISE_LIBRARY noise REQUIRED)
add_library(libnoise::libnoise UNKNOWN IMPORTED)
set_target_properties(libnoise::libnoise PROPERTIES
  IMPORTED_LOCATION ${LIBNOISE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LIBNOISE_INCLUDE_DIR})

# stb is header-only for our use (image read and write, truetype); Debian puts it under
# /usr/include/stb. An imported target's directories are system ones, so the implementations our
# sources compile in (STB_*_IMPLEMENTATION) are held to none of our warnings.
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
add_library(stb::stb INTERFACE IMPORTED)
set_target_properties(stb::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${STB_INCLUDE_DIR})

if(VELMORINE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELMORINE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
