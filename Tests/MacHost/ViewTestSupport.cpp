// Qt on the offscreen platform for the whole test program: the pages' views, fonts and palettes
// need an application, no display does.

#include "Support/OffscreenQtApplication.hpp"

namespace {

[[maybe_unused]] const ::testing::Environment* const environment =
    ::Testing::addOffscreenQtApplication("MacHostTests");

}  // namespace

// Under ThreadSanitizer: Qt is built without it, so the atomics and wait conditions that order the
// threads of its pool (which showing a window starts) are invisible and its own hand-offs look like
// races. What Qt does inside its libraries is left out; races in this project's code, also where Qt
// calls it, are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "race:libQt6Core.so.6\n";
}
