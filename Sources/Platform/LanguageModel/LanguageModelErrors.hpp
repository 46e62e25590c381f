#pragma once

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Platform {

// Why a session could not generate an answer. Codes in domain "Platform.GenerationError" are the
// case numbers in declaration order; `other` stands for any case this layer does not name.
enum class GenerationErrorCase {
    exceededContextWindowSize,
    assetsUnavailable,
    guardrailViolation,
    unsupportedGuide,
    unsupportedLanguageOrLocale,
    decodingFailure,
    rateLimited,
    concurrentRequests,
    refusal,
    other,
};

class GenerationError final : public CaseError<GenerationErrorCase> {
public:
    explicit GenerationError(GenerationErrorCase kind, std::string detail = {});
    std::string domain() const override { return "Platform.GenerationError"; }
};

// The newer kind of model error. Codes in domain "Platform.LanguageModelError" are the case numbers
// in declaration order; `other` stands for any case this layer does not name.
enum class LanguageModelErrorCase {
    contextSizeExceeded,
    rateLimited,
    guardrailViolation,
    refusal,
    unsupportedCapability,
    unsupportedTranscriptContent,
    unsupportedGenerationGuide,
    unsupportedLanguageOrLocale,
    timeout,
    other,
};

class LanguageModelError final : public CaseError<LanguageModelErrorCase> {
public:
    explicit LanguageModelError(LanguageModelErrorCase kind, std::string detail = {});
    std::string domain() const override { return "Platform.LanguageModelError"; }
};

}  // namespace Platform

template <>
struct Platform::Json::EnumText<Platform::GenerationErrorCase> {
    using C = Platform::GenerationErrorCase;
    static constexpr std::array cases{
        std::pair{C::exceededContextWindowSize, std::string_view("exceededContextWindowSize")},
        std::pair{C::assetsUnavailable, std::string_view("assetsUnavailable")},
        std::pair{C::guardrailViolation, std::string_view("guardrailViolation")},
        std::pair{C::unsupportedGuide, std::string_view("unsupportedGuide")},
        std::pair{C::unsupportedLanguageOrLocale, std::string_view("unsupportedLanguageOrLocale")},
        std::pair{C::decodingFailure, std::string_view("decodingFailure")},
        std::pair{C::rateLimited, std::string_view("rateLimited")},
        std::pair{C::concurrentRequests, std::string_view("concurrentRequests")},
        std::pair{C::refusal, std::string_view("refusal")},
        std::pair{C::other, std::string_view("other")},
    };
};

template <>
struct Platform::Json::EnumText<Platform::LanguageModelErrorCase> {
    using C = Platform::LanguageModelErrorCase;
    static constexpr std::array cases{
        std::pair{C::contextSizeExceeded, std::string_view("contextSizeExceeded")},
        std::pair{C::rateLimited, std::string_view("rateLimited")},
        std::pair{C::guardrailViolation, std::string_view("guardrailViolation")},
        std::pair{C::refusal, std::string_view("refusal")},
        std::pair{C::unsupportedCapability, std::string_view("unsupportedCapability")},
        std::pair{C::unsupportedTranscriptContent, std::string_view("unsupportedTranscriptContent")},
        std::pair{C::unsupportedGenerationGuide, std::string_view("unsupportedGenerationGuide")},
        std::pair{C::unsupportedLanguageOrLocale, std::string_view("unsupportedLanguageOrLocale")},
        std::pair{C::timeout, std::string_view("timeout")},
        std::pair{C::other, std::string_view("other")},
    };
};
