#include "Platform/Workspace/Workspace.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace Platform {
namespace {

// Text that is no URL scheme never reaches GIO's lookup (which would read it into a content type).
TEST(SchemeHandlerTests, TextThatIsNoSchemeHasNoHandler) {
    for (const char* scheme : {"", "1http", "a b", "a/b", "../x", "a\nb", "-x", "x;y", "x-scheme-handler/vscode"})
        EXPECT_FALSE(Workspace::hasSchemeHandler(scheme)) << scheme;
    EXPECT_FALSE(Workspace::hasSchemeHandler(std::string_view("vscode\0x", 8)));
}

}  // namespace
}  // namespace Platform
