#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <string>

namespace Testing {

// One harness per benchmark program, made and started on first use and kept for every benchmark after:
// starting desktops and applications is too slow to repeat. `start` answers an error text, empty when
// the harness is ready; an error (or an exception) skips this and every later benchmark with it.
template <class Harness>
Harness* sharedHarness(benchmark::State& state, std::string (Harness::*start)()) {
    static std::unique_ptr<Harness> shared;
    static std::string error;
    if (!shared && error.empty()) {
        try {
            shared = std::make_unique<Harness>();
            error = ((*shared).*start)();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return shared.get();
}

}  // namespace Testing
