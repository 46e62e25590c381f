#pragma once

#include "Runtime/Support/FocusRuntime.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {

// A running runtime with a live focus over the focus fixture's store, whose evaluation requests are
// begun by real ticks at chosen virtual times.
struct EvaluationScene : FocusRuntime {
    EvaluationScene() {
        running();
        RuntimeProbe::focus(state).suspended = false;
    }

    // Frames of distinct material ("page 0", "page 1", ...), one every 3 s from `offset`, each valid
    // for `valid` seconds; their ids, oldest first.
    std::vector<std::int64_t> pages(int count, double offset = 0, double valid = 3) {
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i) ids.push_back(material(offset + 3 * i, "page " + std::to_string(i), valid));
        return ids;
    }
    // The stored frame `frame` as the latest observation.
    void latest(std::int64_t frame) { RuntimeProbe::latest(state) = *store->observation(frame); }

    // Runs one tick at `offset` seconds after the test's instant, firing the timers due on the way.
    void tickAt(double offset) {
        clock->advance(LocalStore::Testing::at(offset) - clock->now());
        executor.drain();
        run(RuntimeProbe::tick(runtime));
    }
    const std::optional<EvaluationRequests::Request>& request() { return RuntimeProbe::evaluations(state).current; }

    // A frame of its own document (and so its own task) at `offset`, valid for `valid` seconds.
    std::int64_t page(const std::string& name, double offset, double valid) {
        return material(offset, name, valid, "/home/user/" + name + ".txt");
    }
    // `attempt` stored and under way, with a live focus.
    void follow(const Domain::Assessment& attempt) {
        store->saveAssessment(attempt);
        RuntimeProbe::active(state) = attempt;
        Domain::FocusState focus;
        focus.verdict = Domain::FocusVerdict::deepWork;
        focus.openedAt = attempt.startedAt;
        focus.sessionID = attempt.id;
        focus.suspended = false;
        RuntimeProbe::focus(state) = focus;
    }
    std::vector<std::int64_t> requestedFrames() {
        std::vector<std::int64_t> ids;
        if (request()) {
            for (const auto& context : request()->input.contexts) ids.push_back(context.frameID);
        }
        return ids;
    }

    std::filesystem::path logFile() const { return directory / "ModelErrors" / "errors.jsonl"; }
    std::vector<nlohmann::json> logLines() const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(logFile());
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
};

}  // namespace Runtime::Testing
