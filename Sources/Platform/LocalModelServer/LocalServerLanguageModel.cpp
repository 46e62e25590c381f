#include "Platform/LocalModelServer/LocalServerLanguageModel.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Suspension.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/LanguageModel/LanguageModelErrors.hpp"
#include "Platform/LocalModelServer/ChatCompletion.hpp"
#include "Platform/LocalModelServer/HttpTransfer.hpp"
#include "Platform/LocalModelServer/LanguageModelSetting.hpp"
#include "Platform/Log/Log.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace Platform {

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
struct Target {
    LanguageModelSetting setting;
    LanguageModelSetting::Endpoint endpoint;
};
std::optional<Target> readTarget(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    std::optional<LanguageModelSetting> setting = LanguageModelSetting::read(*file);
    if (!setting) return std::nullopt;
    LanguageModelSetting::Endpoint endpoint = setting->endpoint();
    return Target{std::move(*setting), std::move(endpoint)};
}

// What one respond hands to the transfer thread.
struct Exchange {
    HttpTransfer transfer;
    std::atomic<bool> cancelled{false};
};

// The thread on which the transfers of respond block, one after the other, so that no executor
// thread ever waits for the server. Started on first use; it lives as long as the process.
class TransferThread {
public:
    using Job = std::function<void()>;

    static void run(Job job) {
        static TransferThread* const instance = new TransferThread();
        instance->submit(std::move(job));
    }

private:
    TransferThread() {
        std::thread([this] { loop(); }).detach();
    }

    void submit(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

    [[noreturn]] void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
};

class ServerSession final : public LanguageModelSession {
public:
    ServerSession(std::optional<std::filesystem::path> settingFile, std::string instructions)
        : settingFile_(std::move(settingFile)), instructions_(std::move(instructions)) {}

    Awaitable<GeneratedContent> respond(std::string prompt, GenerationSchema schema, bool includeSchemaInPrompt,
                                        GenerationOptions options) override {
        std::optional<Target> target;
        try {
            target = readTarget(settingFile_);
        } catch (const LanguageModelSettingError& error) {
            logRefusedOnce(error.message());
        }
        if (!target) throw GenerationError(GenerationErrorCase::assetsUnavailable, "No usable language-model setting");

        auto exchange = std::make_shared<Exchange>();
        exchange->transfer = HttpTransfer{
            .url = target->endpoint.base + "/chat/completions",
            .resolve = target->endpoint.resolve,
            .body = ChatCompletion::requestBody({.model = target->setting.model,
                                                 .instructions = instructions_,
                                                 .prompt = std::move(prompt),
                                                 .schema = schema,
                                                 .includeSchemaInPrompt = includeSchemaInPrompt,
                                                 .options = options}),
            .bearer = target->setting.apiKey,
            .connectTimeoutMilliseconds = LocalServerLanguageModel::availabilityMilliseconds,
            .timeoutMilliseconds = LocalServerLanguageModel::respondMilliseconds,
            .cancelled = &exchange->cancelled,
        };
        auto start = [exchange](std::shared_ptr<Resumer<HttpTransfer::Result>> resumer) {
            resumer->onCancel([weak = std::weak_ptr<Exchange>(exchange)] {
                if (auto strong = weak.lock()) strong->cancelled = true;  // the transfer stops and resumes
            });
            TransferThread::run([exchange, resumer] {
                resumer->resume(Outcome<HttpTransfer::Result>::success(exchange->transfer.perform()));
            });
        };
        auto transferring = suspend<HttpTransfer::Result>(std::move(start));
        const HttpTransfer::Result result = co_await std::move(transferring);
        if (exchange->cancelled) throw CancellationError();
        if (result.failure != ChatCompletion::TransferFailure::none || result.status != 200)
            std::rethrow_exception(ChatCompletion::failure(result.failure, result.status, result.body));
        co_return ChatCompletion::decodeAnswer(result.body, schema);
    }

private:
    std::optional<std::filesystem::path> settingFile_;
    std::string instructions_;
};

}  // namespace

LocalServerLanguageModel::LocalServerLanguageModel(std::optional<std::filesystem::path> settingFile)
    : settingFile_(std::move(settingFile)) {}

LocalServerLanguageModel::LocalServerLanguageModel() : LocalServerLanguageModel(defaultSettingFile()) {}

LanguageModel::Availability LocalServerLanguageModel::availability() const {
    std::optional<Target> target;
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
    return std::make_unique<ServerSession>(settingFile_, std::move(instructions));
}

}  // namespace Platform
