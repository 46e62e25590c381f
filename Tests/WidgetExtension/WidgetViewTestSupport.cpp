#include "WidgetExtension/WidgetViewTestSupport.hpp"

#include "Support/OffscreenQtApplication.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace WidgetExtension::Testing {

namespace {

[[maybe_unused]] const ::testing::Environment* const environment =
    ::Testing::addOffscreenQtApplication("WidgetExtensionTests");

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
