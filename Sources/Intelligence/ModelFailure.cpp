#include "Intelligence/ModelFailure.hpp"

#include "Intelligence/ModelError.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

namespace Intelligence {

namespace {

std::string generationCause(Platform::GenerationErrorCase kind) {
    using C = Platform::GenerationErrorCase;
    switch (kind) {
        case C::exceededContextWindowSize: return "contextSizeExceeded";
        case C::assetsUnavailable: return "assetsUnavailable";
        case C::guardrailViolation: return "guardrailViolation";
        case C::unsupportedGuide: return "unsupportedGuide";
        case C::unsupportedLanguageOrLocale: return "unsupportedLanguageOrLocale";
        case C::decodingFailure: return "decodingFailure";
        case C::rateLimited: return "rateLimited";
        case C::concurrentRequests: return "concurrentRequests";
        case C::refusal: return "refusal";
        case C::other: break;
    }
    return "unknownGenerationError";
}

std::string languageModelCause(Platform::LanguageModelErrorCase kind) {
    using C = Platform::LanguageModelErrorCase;
    switch (kind) {
        case C::contextSizeExceeded: return "contextSizeExceeded";
        case C::rateLimited: return "rateLimited";
        case C::guardrailViolation: return "guardrailViolation";
        case C::refusal: return "refusal";
        case C::unsupportedCapability: return "unsupportedCapability";
        case C::unsupportedTranscriptContent: return "unsupportedTranscriptContent";
        case C::unsupportedGenerationGuide: return "unsupportedGuide";
        case C::unsupportedLanguageOrLocale: return "unsupportedLanguageOrLocale";
        case C::timeout: return "timeout";
        case C::other: break;
    }
    return "unknownGenerationError";
}

}  // namespace

ModelFailure::ModelFailure(Parameters parameters) : p_(std::move(parameters)) {}

ModelFailure ModelFailure::from(const Platform::Error& error) {
    if (const auto* failure = dynamic_cast<const ModelFailure*>(&error)) return *failure;
    Parameters p{.cause = "unknown", .identities = Domain::ErrorIdentity::chain(error)};
    if (const auto* modelError = dynamic_cast<const ModelError*>(&error)) {
        switch (modelError->kind()) {
            case ModelError::Kind::unavailable:
                p.cause = "unavailable";
                p.userMessage = modelError->text();
                break;
            case ModelError::Kind::invalidResponse: p.cause = "validation.unknown"; break;
            case ModelError::Kind::timedOut: p.cause = "timeout"; break;
        }
    } else if (dynamic_cast<const Platform::CancellationError*>(&error) != nullptr) {
        p.cause = "cancelled";
    } else if (const auto* workerFailure = dynamic_cast<const WorkerFailure*>(&error)) {
        p.cause = workerFailure->name();
    } else if (const auto* generationError = dynamic_cast<const Platform::GenerationError*>(&error)) {
        p.cause = generationCause(generationError->kind());
    } else if (const auto* languageModelError = dynamic_cast<const Platform::LanguageModelError*>(&error)) {
        p.cause = languageModelCause(languageModelError->kind());
    }
    return ModelFailure(std::move(p));
}

ModelFailure ModelFailure::from(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Platform::Error& e) {
        return from(e);
    } catch (...) {
    }
    return ModelFailure({.cause = "unknown", .identities = Domain::ErrorIdentity::chain(error)});
}

std::string ModelFailure::summary() const {
    return p_.cause + " (" + Domain::ErrorIdentity::text(p_.identities) + ")";
}

nlohmann::json ModelFailure::toJson() const {
    nlohmann::json json = Platform::Json::object();
    Platform::Json::set(json, "cause", p_.cause);
    Platform::Json::set(json, "identities", p_.identities);
    nlohmann::json metrics = Platform::Json::object();
    for (const auto& [key, value] : p_.metrics) Platform::Json::set(metrics, key, value);
    Platform::Json::set(json, "metrics", metrics);
    Platform::Json::setOptional(json, "userMessage", p_.userMessage);
    return json;
}

ModelFailure ModelFailure::fromJson(const nlohmann::json& json) {
    using Platform::Json::required;
    Parameters p{
        .cause = required<std::string>(json, "cause"),
        .identities = required<std::vector<Domain::ErrorIdentity>>(json, "identities"),
        .userMessage = Platform::Json::optional<std::string>(json, "userMessage"),
    };
    const auto metrics = required<nlohmann::json>(json, "metrics");
    Platform::Json::detail::withinKey("metrics", [&] {
        if (!metrics.is_object()) Platform::Json::detail::throwTypeMismatch("an object", metrics);
        for (const auto& [key, value] : metrics.items())
            p.metrics.emplace(key, Platform::Json::required<std::int64_t>(metrics, key));
    });
    return ModelFailure(std::move(p));
}

}  // namespace Intelligence
