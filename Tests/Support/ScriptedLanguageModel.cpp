#include "Support/ScriptedLanguageModel.hpp"

#include "Platform/Foundation/Json.hpp"

#include <algorithm>

namespace Platform {

struct ScriptedLanguageModel::State {
    mutable std::mutex lock;
    Availability availability = Availability::available;
    std::vector<Reply> replies;
    std::vector<bool> used;
    mutable nlohmann::json record = nlohmann::json::array();

    // The reply for `prompt`, marking an ordered one used; null when none answers it.
    const Reply* pick(const std::string& prompt) {
        for (const Reply& reply : replies)
            if (reply.promptContains && prompt.find(*reply.promptContains) != std::string::npos) return &reply;
        for (std::size_t i = 0; i < replies.size(); ++i) {
            if (replies[i].promptContains || used[i]) continue;
            used[i] = true;
            return &replies[i];
        }
        return nullptr;
    }
};

namespace {

class ScriptedSession final : public LanguageModelSession {
public:
    explicit ScriptedSession(std::shared_ptr<ScriptedLanguageModel::State> state) : state_(std::move(state)) {}

    Awaitable<GeneratedContent> respond(std::string prompt, GenerationSchema schema, bool includeSchemaInPrompt,
                                        GenerationOptions options) override {
        std::optional<ScriptedLanguageModel::Reply> reply;
        {
            std::lock_guard lock(state_->lock);
            nlohmann::json call = Json::object();
            Json::set(call, "call", "respond");
            Json::set(call, "includeSchemaInPrompt", includeSchemaInPrompt);
            Json::set(call, "options", options);
            Json::set(call, "prompt", prompt);
            Json::set(call, "schema", schema);
            state_->record.push_back(std::move(call));
            if (const auto* picked = state_->pick(prompt)) reply = *picked;
        }
        if (!reply) throw PlatformError("Platform.ScriptedLanguageModel", 1, "No scripted reply answers this prompt");
        if (const auto* error = std::get_if<GenerationErrorCase>(&reply->outcome)) throw GenerationError(*error);
        if (const auto* error = std::get_if<LanguageModelErrorCase>(&reply->outcome)) throw LanguageModelError(*error);
        co_return std::get<GeneratedContent>(reply->outcome);
    }

private:
    std::shared_ptr<ScriptedLanguageModel::State> state_;
};

}  // namespace

ScriptedLanguageModel::Reply ScriptedLanguageModel::Reply::fromJson(const nlohmann::json& json) {
    Reply reply;
    reply.promptContains = Json::optional<std::string>(json, "promptContains");
    int outcomes = 0;
    if (auto content = Json::optional<GeneratedContent>(json, "content")) {
        reply.outcome = std::move(*content);
        ++outcomes;
    }
    if (auto error = Json::optional<GenerationErrorCase>(json, "generationError")) {
        reply.outcome = *error;
        ++outcomes;
    }
    if (auto error = Json::optional<LanguageModelErrorCase>(json, "languageModelError")) {
        reply.outcome = *error;
        ++outcomes;
    }
    if (outcomes != 1)
        throw DecodingError(DecodingError::Kind::dataCorrupted, CodingPath(),
                            "A scripted reply needs exactly one of content, generationError and languageModelError");
    return reply;
}

ScriptedLanguageModel::ScriptedLanguageModel(Availability availability, std::vector<Reply> replies)
    : state_(std::make_shared<State>()) {
    state_->availability = availability;
    state_->used.assign(replies.size(), false);
    state_->replies = std::move(replies);
}

std::shared_ptr<ScriptedLanguageModel> ScriptedLanguageModel::fromScript(const nlohmann::json& script) {
    const auto availability = Json::optional<Availability>(script, "availability").value_or(Availability::available);
    auto replies = Json::optional<std::vector<Reply>>(script, "replies").value_or(std::vector<Reply>{});
    return std::make_shared<ScriptedLanguageModel>(availability, std::move(replies));
}

LanguageModel::Availability ScriptedLanguageModel::availability() const {
    std::lock_guard lock(state_->lock);
    nlohmann::json call = Json::object();
    Json::set(call, "answer", state_->availability);
    Json::set(call, "call", "availability");
    state_->record.push_back(std::move(call));
    return state_->availability;
}

std::unique_ptr<LanguageModelSession> ScriptedLanguageModel::openSession(std::string instructions) {
    {
        std::lock_guard lock(state_->lock);
        nlohmann::json call = Json::object();
        Json::set(call, "call", "openSession");
        Json::set(call, "instructions", instructions);
        state_->record.push_back(std::move(call));
    }
    return std::make_unique<ScriptedSession>(state_);
}

void ScriptedLanguageModel::setAvailability(Availability availability) {
    std::lock_guard lock(state_->lock);
    state_->availability = availability;
}

void ScriptedLanguageModel::addReply(Reply reply) {
    std::lock_guard lock(state_->lock);
    state_->replies.push_back(std::move(reply));
    state_->used.push_back(false);
}

nlohmann::json ScriptedLanguageModel::record() const {
    std::lock_guard lock(state_->lock);
    return state_->record;
}

}  // namespace Platform
