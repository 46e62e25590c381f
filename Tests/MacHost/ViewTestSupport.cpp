// Qt on the offscreen platform for the whole test program: the pages' views, fonts and palettes
// need an application, no display does.

#include <QApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "MacHostTests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete application_;
        application_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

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
