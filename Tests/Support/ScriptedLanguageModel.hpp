#pragma once

#include "Platform/LanguageModel/LanguageModel.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Platform {

// A language model that answers from a script, for tests and developer runs. It validates nothing
// of what it is asked or answers, and records every call.
//
// Replies: a reply with `promptContains` answers every prompt that contains that text (the first
// such reply wins); any other prompt takes the next unused reply without `promptContains`, in
// order. A prompt that no reply answers fails with a PlatformError of domain
// "Platform.ScriptedLanguageModel".
//
// The script in JSON:
//
//     {"availability": "available",
//      "replies": [{"promptContains": "main.cpp", "content": {"demand": "demanding", "confidence": 0.9}},
//                  {"generationError": "refusal"},
//                  {"languageModelError": "timeout"}]}
//
// "availability" defaults to "available" and "replies" to none; each reply has exactly one of
// "content", "generationError" and "languageModelError".
//
// The record is a JSON array with one object per call, in call order:
//     {"call": "availability", "answer": "notEnabled"}
//     {"call": "openSession", "instructions": "..."}
//     {"call": "respond", "prompt": "...", "schema": {...}, "includeSchemaInPrompt": true, "options": {...}}
class ScriptedLanguageModel final : public LanguageModel {
public:
    struct Reply {
        std::optional<std::string> promptContains{};
        std::variant<GeneratedContent, GenerationErrorCase, LanguageModelErrorCase> outcome{};

        static Reply fromJson(const nlohmann::json& json);
    };

    explicit ScriptedLanguageModel(Availability availability = Availability::available,
                                   std::vector<Reply> replies = {});
    // Fails with DecodingError for a script that does not read as above.
    static std::shared_ptr<ScriptedLanguageModel> fromScript(const nlohmann::json& script);

    Availability availability() const override;
    std::unique_ptr<LanguageModelSession> openSession(std::string instructions) override;

    void setAvailability(Availability availability);
    void addReply(Reply reply);

    // Every call so far.
    nlohmann::json record() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace Platform
