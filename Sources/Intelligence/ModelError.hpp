#pragma once

#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <string>

namespace Intelligence {

// Why a model request could not be answered. Cases, with their codes in domain
// "Intelligence.ModelError": unavailable 0 (with a text for the user), invalidResponse 1 (with a
// description of the fault), timedOut 2. The carried texts are not part of the identity.
class ModelError final : public Platform::Error {
public:
    enum class Kind { unavailable, invalidResponse, timedOut };

    static ModelError unavailable(std::string text) { return ModelError(Kind::unavailable, std::move(text)); }
    static ModelError invalidResponse(std::string description) {
        return ModelError(Kind::invalidResponse, std::move(description));
    }
    static ModelError timedOut() { return ModelError(Kind::timedOut, {}); }

    std::string domain() const override { return "Intelligence.ModelError"; }
    std::int64_t code() const override { return static_cast<std::int64_t>(kind_); }
    std::string message() const override;

    Kind kind() const { return kind_; }
    // The user text of `unavailable`, the description of `invalidResponse`, empty for `timedOut`.
    const std::string& text() const { return text_; }

    bool operator==(const ModelError& other) const { return kind_ == other.kind_ && text_ == other.text_; }

private:
    ModelError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace Intelligence
