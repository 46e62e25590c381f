#pragma once

#include "Domain/ErrorIdentity.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Intelligence {

// How a model request failed, as reported everywhere: a cause code, the identity chain of the
// error behind it, counts that describe the request ("promptBytes"), and a message for the user.
// Thrown as an error of its own (domain "Intelligence.ModelFailure", code 1); compares by value.
class ModelFailure final : public Platform::Error {
public:
    struct Parameters {
        std::string cause;
        std::vector<Domain::ErrorIdentity> identities{};
        std::map<std::string, std::int64_t> metrics{};
        std::optional<std::string> userMessage{};
    };

    explicit ModelFailure(Parameters parameters);

    // The failure for any error: a ModelFailure as it is; otherwise the identity chain of the error,
    // no metrics and no user message, with the cause of the error's kind:
    //   ModelError unavailable: "unavailable" and its text as the user message;
    //   ModelError invalidResponse: "validation.unknown"; ModelError timedOut: "timeout";
    //   Platform::CancellationError: "cancelled"; WorkerFailure: its name;
    //   Platform::GenerationError and Platform::LanguageModelError: the cause of their case
    //   ("unknownGenerationError" for `other`); anything else: "unknown".
    static ModelFailure from(const std::exception_ptr& error);
    static ModelFailure from(const Platform::Error& error);

    const std::string& cause() const { return p_.cause; }
    const std::vector<Domain::ErrorIdentity>& identities() const { return p_.identities; }
    const std::map<std::string, std::int64_t>& metrics() const { return p_.metrics; }
    std::map<std::string, std::int64_t>& metrics() { return p_.metrics; }
    const std::optional<std::string>& userMessage() const { return p_.userMessage; }

    // "<cause> (<identity text>)"; "<cause> ()" without identities.
    std::string summary() const;

    std::string domain() const override { return "Intelligence.ModelFailure"; }
    std::int64_t code() const override { return 1; }
    // The summary.
    std::string message() const override { return summary(); }

    // {"cause", "identities", "metrics", "userMessage" when present}. Reading requires the first three.
    nlohmann::json toJson() const;
    static ModelFailure fromJson(const nlohmann::json& json);

    bool operator==(const ModelFailure& other) const {
        return p_.cause == other.p_.cause && p_.identities == other.p_.identities && p_.metrics == other.p_.metrics &&
               p_.userMessage == other.p_.userMessage;
    }

private:
    Parameters p_;
};

}  // namespace Intelligence
