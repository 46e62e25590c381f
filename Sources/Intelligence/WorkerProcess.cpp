#include "Intelligence/WorkerProcess.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "Intelligence/ModelError.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Platform/Concurrency/Actor.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Process/ChildProcess.hpp"

#include <asio/buffer.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <array>
#include <exception>

namespace Intelligence {

namespace {

using Platform::Awaitable;
using Platform::Executor;

std::exception_ptr communicationFailure(const std::error_code& error, const char* operation) {
    const Platform::SystemError cause(error.value(), operation);
    return std::make_exception_ptr(WorkerFailure::communication(Domain::ErrorIdentity::chain(cause)));
}

// One run. Everything below runs on the actor's strand: the writer, the reader, the wait for the
// child's end and the deadline are coroutines there, so `stop` needs no lock.
class Exchange final : public Platform::Actor, public std::enable_shared_from_this<Exchange> {
public:
    Exchange(const Executor& executor, const WorkerProcess::Parameters& parameters, std::string request,
             double timeout)
        : Actor(executor),
          parameters_(parameters),
          request_(std::move(request)),
          timeout_(timeout),
          allDone_(this->executor()) {
        allDone_.expires_at(asio::steady_timer::time_point::max());
    }

    Awaitable<std::string> perform() { return isolated(body(shared_from_this())); }

private:
    static Awaitable<std::string> body(std::shared_ptr<Exchange> self) {
        co_await asio::this_coro::throw_if_cancelled(false);
        // A task cancelled before the start never starts the child.
        const bool cancelledBefore = co_await Platform::isCancelled();
        if (cancelledBefore) throw Platform::CancellationError();

        try {
            Platform::ChildProcess::Parameters child{.executable = self->parameters_.executable};
            child.environment = self->parameters_.environment;
            self->child_.emplace(self->executor(), child);
        } catch (...) {
            throw WorkerFailure::launch(Domain::ErrorIdentity::chain(std::current_exception()));
        }

        // The parts run as tasks on this actor's strand. The writer, the reader and the exit wait are
        // never cancelled: each ends on its own once the child has ended, which every stop brings
        // about. The deadline is cancelled once they are done.
        Platform::Task<void> deadline = Platform::spawn(self->executor(), timer(self, self->clock(), self->timeout_));
        Platform::spawn(self->executor(), writer(self));
        Platform::spawn(self->executor(), reader(self));
        Platform::spawn(self->executor(), exitWait(self));

        // Wait for the three parts; a cancellation of the caller ends this wait early, and then
        // stops the run like any other cause and waits again.
        while (self->partsLeft_ > 0) {
            std::error_code ignored;
            co_await self->allDone_.async_wait(asio::redirect_error(asio::use_awaitable_t<Executor>(), ignored));
            if (self->partsLeft_ > 0) self->stop(std::make_exception_ptr(Platform::CancellationError()));
        }
        self->finished_ = true;
        deadline.cancel();

        std::error_code ignored;
        self->child_->input().close(ignored);
        self->child_->output().close(ignored);

        if (self->stopped_) std::rethrow_exception(self->stopped_);
        const Platform::Termination termination = *self->termination_;
        if (termination.signalled) throw WorkerFailure::signal(termination.value);
        if (termination.value != 0) throw WorkerFailure::exit(termination.value);
        co_return std::move(self->answer_);
    }

    // The request in one write, then end of file for the child.
    static Awaitable<void> writer(std::shared_ptr<Exchange> self) {
        std::error_code error;
        co_await asio::async_write(self->child_->input(), asio::buffer(self->request_),
                                   asio::redirect_error(asio::use_awaitable_t<Executor>(), error));
        if (error) self->stop(communicationFailure(error, "write"));
        std::error_code ignored;
        self->child_->input().close(ignored);
        self->partDone();
    }

    // The answer in chunks, up to end of file; past the limit the chunk is dropped and reading ends.
    static Awaitable<void> reader(std::shared_ptr<Exchange> self) {
        std::array<char, WorkerProcess::readChunk> chunk;
        for (;;) {
            std::error_code error;
            const std::size_t got = co_await self->child_->output().async_read_some(
                asio::buffer(chunk), asio::redirect_error(asio::use_awaitable_t<Executor>(), error));
            if (error == asio::error::eof) break;
            if (error) {
                self->stop(communicationFailure(error, "read"));
                break;
            }
            if (got == 0) break;
            if (self->answer_.size() + got > WorkerProcess::largestAnswer) {
                self->stop(std::make_exception_ptr(WorkerFailure::responseTooLarge()));
                break;
            }
            self->answer_.append(chunk.data(), got);
        }
        std::error_code ignored;
        self->child_->output().close(ignored);
        self->partDone();
    }

    static Awaitable<void> exitWait(std::shared_ptr<Exchange> self) {
        try {
            self->termination_ = co_await self->child_->wait();
        } catch (...) {
            // The child cannot be waited for: it is killed, and reaped when the process object goes.
            self->stop(std::make_exception_ptr(
                WorkerFailure::communication(Domain::ErrorIdentity::chain(std::current_exception()))));
            self->termination_ = Platform::Termination{.signalled = true, .value = 9};
        }
        self->partDone();
    }

    // Holds the run weakly: a deadline that fires after the run has ended finds nothing to stop.
    static Awaitable<void> timer(std::weak_ptr<Exchange> weak, std::shared_ptr<Platform::Clock> clock,
                                    double seconds) {
        try {
            auto sleeping = clock->sleep(seconds);
            co_await std::move(sleeping);
        } catch (...) {
            co_return;  // cancelled: the run has ended
        }
        if (auto self = weak.lock()) self->stop(std::make_exception_ptr(ModelError::timedOut()));
    }

    std::shared_ptr<Platform::Clock> clock() const {
        return parameters_.clock ? parameters_.clock : Platform::systemClock();
    }

    // The first stop wins and kills the child; after the end nothing is stopped or killed.
    void stop(std::exception_ptr error) {
        if (finished_) return;
        if (!stopped_) stopped_ = std::move(error);
        if (child_) child_->kill();
    }

    void partDone() {
        if (--partsLeft_ == 0) allDone_.cancel();
    }

    WorkerProcess::Parameters parameters_;
    std::string request_;
    double timeout_;
    asio::steady_timer allDone_;  // never expires: cancelled when the parts are done
    std::optional<Platform::ChildProcess> child_;
    int partsLeft_ = 3;
    std::exception_ptr stopped_;
    bool finished_ = false;
    std::optional<Platform::Termination> termination_;
    std::string answer_;
};

}  // namespace

WorkerProcess::WorkerProcess(Parameters parameters) : parameters_(std::move(parameters)) {}

Awaitable<std::string> WorkerProcess::run(std::string request, double timeout) {
    if (request.size() > largestRequest) throw WorkerFailure::requestTooLarge();
    // Checked here too, in the caller's own task: a cancellation that came before the run need not
    // have reached the actor's strand when the run starts there.
    co_await Platform::checkCancellation();
    const Executor executor = co_await asio::this_coro::executor;
    auto exchange = std::make_shared<Exchange>(executor, parameters_, std::move(request), timeout);
    auto performing = exchange->perform();
    co_return co_await std::move(performing);
}

}  // namespace Intelligence
