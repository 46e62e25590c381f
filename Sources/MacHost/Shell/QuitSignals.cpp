#include "MacHost/Shell/QuitSignals.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace MacHost {

namespace {

// The pipe's writing end while an object routes the signals; -1 otherwise.
std::atomic<int> writeEnd{-1};

extern "C" void onQuitSignal(int number) {
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a pending quit: dropping this byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

sigset_t setOf(const std::vector<int>& signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int number : signals) sigaddset(&set, number);
    return set;
}

}  // namespace

void QuitSignals::holdUntilRouted(const std::vector<int>& signals) {
    const sigset_t set = setOf(signals);
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
        throw std::runtime_error(std::string("cannot hold the quit signals: ") + std::strerror(error));
    }
}

QuitSignals::QuitSignals(std::function<void(int)> handler, std::vector<int> signals)
    : handler_(std::move(handler)), signals_(std::move(signals)) {
    if (writeEnd.load() >= 0) throw std::runtime_error("the quit signals are routed already");
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot make the quit signals' pipe: ") + std::strerror(errno));
    }
    writeEnd.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });

    for (int number : signals_) {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction old {};
        if (::sigaction(number, &action, &old) != 0) {
            const int error = errno;
            for (std::size_t i = 0; i < previous_.size(); ++i) ::sigaction(signals_[i], &previous_[i], nullptr);
            writeEnd.store(-1);
            notifier_.reset();
            ::close(pipe_[0]);
            ::close(pipe_[1]);
            throw std::runtime_error(std::string("cannot handle signal ") + std::to_string(number) + ": " +
                                     std::strerror(error));
        }
        previous_.push_back(old);
    }
    // A signal held back until now is delivered here, and so goes through the pipe.
    const sigset_t set = setOf(signals_);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

QuitSignals::~QuitSignals() {
    for (std::size_t i = 0; i < previous_.size(); ++i) ::sigaction(signals_[i], &previous_[i], nullptr);
    writeEnd.store(-1);
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::drain() {
    unsigned char bytes[16];
    while (true) {
        const ssize_t count = ::read(pipe_[0], bytes, sizeof bytes);
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) {
            if (handler_) handler_(bytes[i]);
        }
    }
}

}  // namespace MacHost
