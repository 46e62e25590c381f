#pragma once

#include "Platform/LanguageModel/LanguageModel.hpp"

namespace Platform {

// The model on a system with no language model set up: never available (notEnabled). A session
// opened anyway fails every request with GenerationError assetsUnavailable.
class UnavailableLanguageModel final : public LanguageModel {
public:
    Availability availability() const override { return Availability::notEnabled; }
    std::unique_ptr<LanguageModelSession> openSession(std::string instructions) override;
};

}  // namespace Platform
