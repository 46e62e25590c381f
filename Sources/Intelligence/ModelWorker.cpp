#include "Intelligence/ModelWorker.hpp"

#include "Intelligence/AppleIntelligence.hpp"
#include "Intelligence/ModelFailure.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Intelligence/WorkerProcess.hpp"
#include "Intelligence/WorkerRequest.hpp"
#include "Intelligence/WorkerResponse.hpp"
#include "Localization/Localization.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace Intelligence::ModelWorker {

namespace {

// All of standard input, or WorkerFailure::requestTooLarge as soon as more than
// WorkerProcess::largestRequest bytes have come. A failing read throws its SystemError.
std::string readRequest() {
    std::string buffer;
    char chunk[WorkerProcess::readChunk];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            Platform::throwSystemError("read");
        }
        if (count == 0) return buffer;
        buffer.append(chunk, static_cast<std::size_t>(count));
        if (buffer.size() > WorkerProcess::largestRequest) throw WorkerFailure::requestTooLarge();
    }
}

// Writes every byte of `answer`; a partial write goes on with the rest. False on an error.
bool writeAnswer(const std::string& answer) {
    std::size_t written = 0;
    while (written < answer.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, answer.data() + written, answer.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

std::int64_t promptBytes(const nlohmann::json& contexts) {
    return static_cast<std::int64_t>(Platform::Json::dump(contexts).size());
}

}  // namespace

Platform::Awaitable<void> run(std::shared_ptr<Platform::LanguageModel> model) {
    std::map<std::string, std::int64_t> metrics;
    std::optional<WorkerResponse> response;
    std::exception_ptr failure;
    try {
        const WorkerRequest request = WorkerRequest::fromJson(Platform::Json::parse(readRequest()));
        Localization::setPreference(request.language);
        AppleIntelligence intelligence(std::move(model));
        if (const auto* cognition = std::get_if<WorkerRequest::Cognition>(&request.operation)) {
            metrics["promptBytes"] = promptBytes(Platform::Json::encode(cognition->input.contexts));
            auto judging = intelligence.cognition(cognition->input);
            response = WorkerResponse{co_await std::move(judging)};
        } else {
            const auto& relation = std::get<WorkerRequest::Relation>(request.operation);
            const nlohmann::json pair = nlohmann::json::array({relation.anchor.toJson(), relation.current.toJson()});
            metrics["promptBytes"] = promptBytes(pair);
            auto judging = intelligence.relation(relation.anchor, relation.current);
            response = WorkerResponse{co_await std::move(judging)};
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ModelFailure answer = ModelFailure::from(failure);
        answer.metrics() = metrics;
        response = WorkerResponse{std::move(answer)};
    }

    std::string text;
    try {
        text = Platform::Json::dump(response->toJson());
    } catch (...) {
        std::_Exit(answerNotDelivered);
    }
    if (!writeAnswer(text)) std::_Exit(answerNotDelivered);
}

}  // namespace Intelligence::ModelWorker
