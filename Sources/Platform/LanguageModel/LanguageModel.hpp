#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/LanguageModel/GeneratedContent.hpp"
#include "Platform/LanguageModel/GenerationSchema.hpp"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Platform {

// One conversation with a language model under fixed instructions.
class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;

    // Guided generation: an answer to `prompt` with a value for each property of `schema`, the
    // schema put into the prompt when `includeSchemaInPrompt`. Fails with GenerationError or
    // LanguageModelError.
    virtual Awaitable<GeneratedContent> respond(std::string prompt, GenerationSchema schema,
                                                bool includeSchemaInPrompt, GenerationOptions options) = 0;
};

// An on-device language model: whether it can serve, and sessions with it. Callable from any thread.
class LanguageModel {
public:
    enum class Availability { available, deviceNotEligible, notEnabled, modelNotReady, other };

    virtual ~LanguageModel() = default;

    // Read afresh on every call.
    virtual Availability availability() const = 0;

    // A new session with `instructions` and no tools.
    virtual std::unique_ptr<LanguageModelSession> openSession(std::string instructions) = 0;

    // The model of this process: an UnavailableLanguageModel unless an entry point installed another.
    static std::shared_ptr<LanguageModel> configured();
    // Makes `model` the model of this process, for the entry points; null goes back to the default.
    static void install(std::shared_ptr<LanguageModel> model);
};

}  // namespace Platform

template <>
struct Platform::Json::EnumText<Platform::LanguageModel::Availability> {
    using A = Platform::LanguageModel::Availability;
    static constexpr std::array cases{
        std::pair{A::available, std::string_view("available")},
        std::pair{A::deviceNotEligible, std::string_view("deviceNotEligible")},
        std::pair{A::notEnabled, std::string_view("notEnabled")},
        std::pair{A::modelNotReady, std::string_view("modelNotReady")},
        std::pair{A::other, std::string_view("other")},
    };
};
