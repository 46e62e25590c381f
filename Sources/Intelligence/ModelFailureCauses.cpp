#include "Intelligence/ModelFailure.hpp"

#include "Intelligence/ModelError.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

// The cause codes: how any error becomes a ModelFailure.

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

}  // namespace Intelligence
