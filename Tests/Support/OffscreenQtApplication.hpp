// Qt on the offscreen platform for a whole test program: views, fonts, palettes and windows need an
// application, no display does. A test program registers it once, from a file of its own support.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

namespace Testing {

class OffscreenQtApplication : public ::testing::Environment {
public:
    explicit OffscreenQtApplication(std::string name) : name_(std::move(name)) {}

    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        arguments_[0] = name_.data();
        application_ = std::make_unique<QApplication>(count_, arguments_);
    }
    void TearDown() override { application_.reset(); }

private:
    std::string name_;
    // QApplication keeps references to both for its whole life.
    int count_ = 1;
    char* arguments_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application_;
};

// Registers the application with GoogleTest, which owns it from then on.
inline const ::testing::Environment* addOffscreenQtApplication(std::string name) {
    return ::testing::AddGlobalTestEnvironment(new OffscreenQtApplication(std::move(name)));
}

}  // namespace Testing
