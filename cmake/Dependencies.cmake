# Every third-party package the build uses; scripts/install-deps installs them.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(OpenGL REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# Loki ships neither a pkg-config file nor a CMake package. Only its header-only
# SingletonHolder is used, with the default single-threaded policy.
find_path(LOKI_INCLUDE_DIR loki/Singleton.h REQUIRED)
add_library(Loki::Loki INTERFACE IMPORTED)
set_target_properties(Loki::Loki PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LOKI_INCLUDE_DIR}")

if(TESSARINE_TESTS OR TESSARINE_FUZZ)
  find_package(GTest REQUIRED CONFIG)
  include(GoogleTest)
endif()
if(TESSARINE_BENCH)
  find_package(benchmark REQUIRED)
endif()
