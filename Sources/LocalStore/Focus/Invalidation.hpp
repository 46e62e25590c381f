#pragma once

#include "LocalStore/Frames/Observation.hpp"
#include "Platform/Foundation/Instant.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace LocalStore {

// What a write of the store changed, as the focus proofs need to know it: sent inside the write's
// transaction, before or after the rows change as each case says. The observations a case names
// are borrowed: they only need to outlive the call that hands the invalidation over.
struct Invalidation {
    // A captured batch was stored for this span.
    struct CapturedRange {
        Platform::Instant start;
        Platform::Instant end;
    };
    // A pending frame was parsed; `at` is its capture instant in seconds since 1970.
    struct Parsed {
        std::int64_t frame = 0;
        double at = 0;
    };
    // The parse of a pending frame failed.
    struct Failed {
        std::int64_t frame = 0;
    };
    // These frames were projected again.
    struct ProjectionRevisions {
        std::vector<const Observation*> observations;
    };
    // The facts of a time window (seconds since 1970) are about to be rebuilt.
    struct RebuiltBeforeFacts {
        double low = 0;
        double high = 0;
    };
    // The facts of a time window (seconds since 1970) were rebuilt from these changed frames.
    struct RebuiltAfterFacts {
        double low = 0;
        double high = 0;
        std::vector<const Observation*> changed;
    };
    // The task of a frame's fact is now `taskID`.
    struct Context {
        std::int64_t frame = 0;
        std::optional<std::string> taskID;
    };
    // The attempt with this id was written.
    struct Assessment {
        std::string id;
    };

    std::variant<CapturedRange, Parsed, Failed, ProjectionRevisions, RebuiltBeforeFacts, RebuiltAfterFacts, Context,
                 Assessment>
        value;
};

}  // namespace LocalStore
