// The encoding error a piece of test code throws, for the JSON tests that check what it says.
#pragma once

#include "Platform/Foundation/CodingError.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Testing {

// Runs `body` and returns the EncodingError it throws; fails the test when it throws none.
inline Platform::EncodingError encodingFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const Platform::EncodingError& error) {
        return error;
    }
    ADD_FAILURE() << "no EncodingError";
    return Platform::EncodingError({}, "none");
}

}  // namespace Testing
