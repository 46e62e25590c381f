#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace WidgetExtension::Testing {

namespace {

// Qt on the offscreen platform for the whole test program: fonts, the palette and the host's
// windows need an application, no display does.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "WidgetExtensionTests";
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

std::filesystem::path rendersFolder() {
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "WidgetRenders";
    std::filesystem::create_directories(folder);
    return folder;
}

bool hasMoreThanOneColour(const QImage& image) {
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

}  // namespace WidgetExtension::Testing
