# Third-party libraries, wrapped in interface targets per need.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
# libcurl (7.88) for the language-model server on this machine and the HTTPS downloads.
find_package(CURL 7.85 REQUIRED)
# Header-only; the streaming JSON reader and writer of Platform/Foundation include it in their
# sources only, so it reaches no other module.
find_package(RapidJSON 1.1 REQUIRED)
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)

add_library(tolvi_deps_foundation INTERFACE)
target_link_libraries(tolvi_deps_foundation INTERFACE
  nlohmann_json::nlohmann_json ICU::uc ICU::i18n ICU::data OpenSSL::Crypto ZLIB::ZLIB
  fmt::fmt PkgConfig::URIPARSER)
target_include_directories(tolvi_deps_foundation SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(tolvi_deps_concurrency INTERFACE)
target_include_directories(tolvi_deps_concurrency SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
# Asio picks aligned_alloc or operator new depending on which standard header came first; one
# choice for every translation unit keeps allocation and release of coroutine frames matched.
target_compile_definitions(tolvi_deps_concurrency INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
  ASIO_DISABLE_STD_ALIGNED_ALLOC ASIO_DISABLE_AWAITABLE_FRAME_RECYCLING)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # This Asio looks for coroutines in clang only through <experimental/coroutine>.
  target_compile_definitions(tolvi_deps_concurrency INTERFACE ASIO_HAS_CO_AWAIT=1)
endif()
target_link_libraries(tolvi_deps_concurrency INTERFACE Threads::Threads)

# AT-SPI 2 (with GLib and libdbus) for the accessibility layer.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0 glib-2.0 dbus-1)
add_library(tolvi_deps_accessibility INTERFACE)
target_link_libraries(tolvi_deps_accessibility INTERFACE PkgConfig::ATSPI Threads::Threads)

# GLib's key-file reader for the applications' desktop entries.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_library(tolvi_deps_glib INTERFACE)
target_link_libraries(tolvi_deps_glib INTERFACE PkgConfig::GLIB)

# The X server's window properties (the GTK application id and WM_CLASS that name an application).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
add_library(tolvi_deps_xcb INTERFACE)
target_link_libraries(tolvi_deps_xcb INTERFACE PkgConfig::XCB)

# GIO's URL-scheme associations (whether an application handles a reopen link's scheme).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_library(tolvi_deps_gio INTERFACE)
target_link_libraries(tolvi_deps_gio INTERFACE PkgConfig::GIO)

# systemd's sd-bus for the login session (logind on the system bus).
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
add_library(tolvi_deps_session INTERFACE)
target_link_libraries(tolvi_deps_session INTERFACE PkgConfig::SYSTEMD Threads::Threads)
