#pragma once

#include "Platform/Foundation/Error.hpp"

#include <string>

namespace LocalStore {

enum class AssessmentErrorCode {
    // The attempt breaks a storage rule: its cognition or a check is not confident enough, a check
    // has a gap or no task, an unrelated closure lacks its departure, or a context no longer
    // describes its frame.
    invalidEvidence = 0,
};

// Why the store refused to save an attempt; nothing was written.
class AssessmentError : public Platform::CaseError<AssessmentErrorCode> {
public:
    explicit AssessmentError(AssessmentErrorCode code = AssessmentErrorCode::invalidEvidence)
        : CaseError(code, "The attempt's evidence is not valid") {}

    static AssessmentError invalidEvidence() { return AssessmentError(AssessmentErrorCode::invalidEvidence); }

    std::string domain() const override { return "LocalStore.AssessmentError"; }

    bool operator==(const AssessmentError& other) const { return kind() == other.kind(); }
};

}  // namespace LocalStore
