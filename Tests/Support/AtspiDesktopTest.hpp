#pragma once

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Support/DesktopSession.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>

namespace Testing {

// A test suite that shares one private desktop session and one accessibility layer between its
// cases. A session that fails to start fails every case with its reason (`SetUp`), instead of
// ending the program.
class AtspiDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startDesktop({}); }
    static void TearDownTestSuite() {
        layer.reset();
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
    }

    // Starts the session and the layer; a suite that needs other session parameters calls it from
    // its own SetUpTestSuite.
    static void startDesktop(DesktopSession::Parameters parameters) {
        try {
            session = new DesktopSession(parameters);
        } catch (const std::exception& error) {
            startError = error.what();
            return;
        }
        session->exportToThisProcess();
        layer = std::make_shared<Platform::AtspiAccessibility>(Platform::AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
    }

    static inline std::string startError;
    static inline DesktopSession* session = nullptr;
    static inline std::shared_ptr<Platform::AtspiAccessibility> layer;
};

}  // namespace Testing
