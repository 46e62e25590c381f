#include "Platform/LocalModelServer/LocalServerLanguageModel.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"
#include "Platform/LocalModelServer/ChatCompletion.hpp"
#include "Platform/LocalModelServer/HttpTransfer.hpp"
#include "Platform/LocalModelServer/LanguageModelSetting.hpp"
#include "Platform/Log/Log.hpp"

#include <mutex>
#include <set>

namespace Platform {

// The frame of the latest request, shared by the sessions of a model: its requests mostly differ in
// their prompts only, so the rest of the body is written once rather than for every request.
class LatestRequestFrame {
public:
    std::string body(const ChatCompletion::Request& request) {
        std::shared_ptr<const ChatCompletion::RequestFrame> frame;
        {
            std::lock_guard lock(mutex_);
            frame = frame_;
        }
        if (!frame || !frame->fits(request)) {
            frame = std::make_shared<const ChatCompletion::RequestFrame>(request);
            std::lock_guard lock(mutex_);
            frame_ = frame;
        }
        return frame->body(request.prompt);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const ChatCompletion::RequestFrame> frame_;
};

namespace {

const Log::Logger logger("LanguageModel");

// Each reason a setting is refused for is logged once per process.
void logRefusedOnce(const std::string& reason) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    {
        std::lock_guard lock(mutex);
        if (!logged.insert(reason).second) return;
    }
    logger.error("Language model setting refused: " + reason);
}

std::optional<std::filesystem::path> defaultSettingFile() {
    try {
        return LanguageModelSetting::location(Paths().configHome());
    } catch (const std::exception&) {
        return std::nullopt;  // no home folder: no setting
    }
}

// The setting and its endpoint, or none when there is no setting. Fails with
// LanguageModelSettingError.
std::shared_ptr<const LanguageModelSettingFile::Current> readTarget(const std::shared_ptr<const LanguageModelSettingFile>& file) {
    return file ? file->read() : nullptr;
}

class ServerSession final : public LanguageModelSession {
public:
    ServerSession(std::shared_ptr<const LanguageModelSettingFile> settingFile, std::shared_ptr<LatestRequestFrame> frames,
                  std::string instructions)
        : settingFile_(std::move(settingFile)), frames_(std::move(frames)), instructions_(std::move(instructions)) {}

    Awaitable<GeneratedContent> respond(std::string prompt, GenerationSchema schema, bool includeSchemaInPrompt,
                                        GenerationOptions options) override {
        std::shared_ptr<const LanguageModelSettingFile::Current> target;
        try {
            target = readTarget(settingFile_);
        } catch (const LanguageModelSettingError& error) {
            logRefusedOnce(error.message());
        }
        if (!target) throw GenerationError(GenerationErrorCase::assetsUnavailable, "No usable language-model setting");

        const HttpTransfer transfer{
            .url = target->endpoint.base + "/chat/completions",
            .resolve = target->endpoint.resolve,
            .body = frames_->body({.model = target->setting.model,
                                   .instructions = instructions_,
                                   .prompt = prompt,
                                   .schema = schema,
                                   .includeSchemaInPrompt = includeSchemaInPrompt,
                                   .options = options}),
            .bearer = target->setting.apiKey,
            .connectTimeoutMilliseconds = LocalServerLanguageModel::availabilityMilliseconds,
            .timeoutMilliseconds = LocalServerLanguageModel::respondMilliseconds,
        };
        auto transferring = transfer.exchange();
        const HttpTransfer::Result result = co_await std::move(transferring);
        if (result.failure == ChatCompletion::TransferFailure::cancelled) throw CancellationError();
        if (result.failure != ChatCompletion::TransferFailure::none || result.status != 200)
            std::rethrow_exception(ChatCompletion::failure(result.failure, result.status, result.body));
        co_return ChatCompletion::decodeAnswer(result.body, schema);
    }

private:
    std::shared_ptr<const LanguageModelSettingFile> settingFile_;
    std::shared_ptr<LatestRequestFrame> frames_;
    std::string instructions_;
};

}  // namespace

LocalServerLanguageModel::LocalServerLanguageModel(std::optional<std::filesystem::path> settingFile, std::shared_ptr<Clock> clock)
    : settingFile_(settingFile ? std::make_shared<const LanguageModelSettingFile>(std::move(*settingFile), std::move(clock)) : nullptr),
      frames_(std::make_shared<LatestRequestFrame>()) {}

LocalServerLanguageModel::LocalServerLanguageModel() : LocalServerLanguageModel(defaultSettingFile()) {}

LanguageModel::Availability LocalServerLanguageModel::availability() const {
    std::shared_ptr<const LanguageModelSettingFile::Current> target;
    try {
        target = readTarget(settingFile_);
    } catch (const LanguageModelSettingError& error) {
        logRefusedOnce(error.message());
        return Availability::other;
    }
    if (!target) return Availability::notEnabled;
    const HttpTransfer transfer{
        .url = target->endpoint.base + "/models",
        .resolve = target->endpoint.resolve,
        .bearer = target->setting.apiKey,
        .connectTimeoutMilliseconds = availabilityConnectMilliseconds,
        .timeoutMilliseconds = availabilityMilliseconds,
    };
    const HttpTransfer::Result result = transfer.perform();
    if (result.failure == ChatCompletion::TransferFailure::none && result.status == 200 &&
        ChatCompletion::listsModel(result.body, target->setting.model))
        return Availability::available;
    return Availability::modelNotReady;
}

std::unique_ptr<LanguageModelSession> LocalServerLanguageModel::openSession(std::string instructions) {
    return std::make_unique<ServerSession>(settingFile_, frames_, std::move(instructions));
}

}  // namespace Platform
