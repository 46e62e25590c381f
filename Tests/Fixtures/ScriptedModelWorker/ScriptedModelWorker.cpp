// TolviModelScripted: the worker's own run over a scripted language model, for the tests. Its
// environment names the test's files:
//
//   TOLVI_SCRIPTED_MODEL_SCRIPT  the model's script (ScriptedLanguageModel JSON); none: an
//                                available model without replies
//   TOLVI_SCRIPTED_MODEL_RECORD  where the record of the model's calls is written, once the run has
//                                returned
//   TOLVI_SCRIPTED_MODEL_LOG     a file to which "start" and "end <interface language>" lines are
//                                appended as the worker starts and after its run has returned; the
//                                worker holds an exclusive lock on it for its whole life, and a
//                                worker that finds the lock taken (another one still alive) writes
//                                "start while another worker lives" instead of "start"
//   TOLVI_SCRIPTED_MODEL_PID     a file (or FIFO) to which the worker's process id and a line feed
//                                are appended once its start is logged
//   TOLVI_SCRIPTED_MODEL_GATE    a FIFO: every reply of the model waits until the FIFO has given a
//                                byte or reached its end, so that a test holds the reply until it
//                                releases it
//
// Each request is a fresh process, so a script picks its replies by a text of the prompt.

#include "Intelligence/ModelWorker.hpp"
#include "Localization/Localization.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Support/ScriptedLanguageModel.hpp"

#include <asio/io_context.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

void appendLine(const char* path, const std::string& line) {
    if (path == nullptr) return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// Blocks until the FIFO at `path` gives a byte or reaches its end.
void passGate(const char* path) {
    if (path == nullptr) return;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char byte = 0;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

class GatedSession final : public Platform::LanguageModelSession {
public:
    explicit GatedSession(std::unique_ptr<Platform::LanguageModelSession> inner) : inner_(std::move(inner)) {}

    Platform::Awaitable<Platform::GeneratedContent> respond(std::string prompt, Platform::GenerationSchema schema,
                                                            bool includeSchemaInPrompt,
                                                            Platform::GenerationOptions options) override {
        passGate(setting("TOLVI_SCRIPTED_MODEL_GATE"));
        auto responding = inner_->respond(std::move(prompt), std::move(schema), includeSchemaInPrompt, options);
        co_return co_await std::move(responding);
    }

private:
    std::unique_ptr<Platform::LanguageModelSession> inner_;
};

class GatedModel final : public Platform::LanguageModel {
public:
    explicit GatedModel(std::shared_ptr<Platform::ScriptedLanguageModel> inner) : inner_(std::move(inner)) {}

    Availability availability() const override { return inner_->availability(); }
    std::unique_ptr<Platform::LanguageModelSession> openSession(std::string instructions) override {
        return std::make_unique<GatedSession>(inner_->openSession(std::move(instructions)));
    }

private:
    std::shared_ptr<Platform::ScriptedLanguageModel> inner_;
};

std::shared_ptr<Platform::ScriptedLanguageModel> loadScript() {
    const char* path = setting("TOLVI_SCRIPTED_MODEL_SCRIPT");
    if (path == nullptr) return std::make_shared<Platform::ScriptedLanguageModel>();
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Platform::ScriptedLanguageModel::fromScript(Platform::Json::parse(text));
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    const char* log = setting("TOLVI_SCRIPTED_MODEL_LOG");
    // Kept open, unused, until the process ends: the kernel drops the lock only then.
    const int lifeLock = log != nullptr ? ::open(log, O_RDONLY | O_CREAT | O_CLOEXEC, 0600) : -1;
    const bool alone = lifeLock < 0 || ::flock(lifeLock, LOCK_EX | LOCK_NB) == 0;
    appendLine(log, alone ? "start" : "start while another worker lives");
    appendLine(setting("TOLVI_SCRIPTED_MODEL_PID"), std::to_string(::getpid()));
    const auto scripted = loadScript();

    asio::io_context io;
    Platform::spawn(io.get_executor(), Intelligence::ModelWorker::run(std::make_shared<GatedModel>(scripted)));
    io.run();

    if (const char* record = setting("TOLVI_SCRIPTED_MODEL_RECORD")) {
        std::ofstream file(record, std::ios::binary | std::ios::trunc);
        file << Platform::Json::dump(scripted->record());
    }
    appendLine(log, "end " + std::string(Localization::language().rawValue()));
    return 0;
}
