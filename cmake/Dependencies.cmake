# Third-party libraries, wrapped in interface targets per need.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)

add_library(tolvi_deps_foundation INTERFACE)
target_link_libraries(tolvi_deps_foundation INTERFACE
  nlohmann_json::nlohmann_json ICU::uc ICU::i18n ICU::data OpenSSL::Crypto ZLIB::ZLIB
  fmt::fmt PkgConfig::URIPARSER)

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(tolvi_deps_concurrency INTERFACE)
target_include_directories(tolvi_deps_concurrency SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
# Asio picks aligned_alloc or operator new depending on which standard header came first; one
# choice for every translation unit keeps allocation and release of coroutine frames matched.
target_compile_definitions(tolvi_deps_concurrency INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
  ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(tolvi_deps_concurrency INTERFACE Threads::Threads)
