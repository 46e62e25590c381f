# The desktop test harness (Tests/Support) and its fixture application (Tests/Fixtures/DesktopFixture).
#
# TolviDesktopSupport starts a private desktop session for one test program: Xvfb, a session bus,
# the accessibility bus launcher and the fixture, and on request the tray host (trayer). It reads
# windows and the screen through Xlib, saves screen grabs with Qt 6 Gui, and clicks and types with
# xdotool. The fixture is a Qt 6 Widgets program, built only
# when Qt 6 is found; it is a peer process of the tests, so it is built without the sanitizers.
if(NOT (TOLVI_BUILD_TESTS OR TOLVI_BUILD_BENCHMARKS))
  return()
endif()

find_package(Qt6 QUIET COMPONENTS Widgets)
if(NOT Qt6Widgets_FOUND)
  message(STATUS "Qt 6 Widgets not found: desktop tests and benchmarks are left out")
  return()
endif()

add_subdirectory(Tests/Fixtures/DesktopFixture)

pkg_check_modules(TOLVI_HARNESS_DBUS REQUIRED IMPORTED_TARGET dbus-1)
find_package(X11 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_library(TolviDesktopSupport STATIC
  Tests/Support/DesktopSession.cpp Tests/Support/DesktopSession.hpp)
target_include_directories(TolviDesktopSupport PUBLIC "${PROJECT_SOURCE_DIR}/Tests")
target_link_libraries(TolviDesktopSupport PUBLIC PkgConfig::TOLVI_HARNESS_DBUS Threads::Threads
  PRIVATE X11::X11 Qt6::Gui)
target_compile_definitions(TolviDesktopSupport PRIVATE
  TOLVI_DESKTOP_FIXTURE="$<TARGET_FILE:DesktopFixture>")
add_dependencies(TolviDesktopSupport DesktopFixture)
