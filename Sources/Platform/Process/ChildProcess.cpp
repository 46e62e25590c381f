#include "Platform/Process/ChildProcess.hpp"

#include "Platform/Foundation/Error.hpp"

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

#ifndef P_PIDFD
constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif

// glibc 2.36 declares these in <sys/pidfd.h> without C linkage; the system calls are used directly.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// A descriptor closed when it goes out of scope unless released.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.release()) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    OwnedDescriptor read;
    OwnedDescriptor write;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throwSystemError("pipe2");
    return Pipe{OwnedDescriptor(fds[0]), OwnedDescriptor(fds[1])};
}

// posix_spawn's attribute and file-action objects, destroyed with the scope.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    SpawnSetup() {
        if (int error = ::posix_spawnattr_init(&attributes)) throw SystemError(error, "posix_spawnattr_init");
        if (int error = ::posix_spawn_file_actions_init(&actions)) {
            ::posix_spawnattr_destroy(&attributes);
            throw SystemError(error, "posix_spawn_file_actions_init");
        }
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void check(int error, const char* operation) {
    if (error != 0) throw SystemError(error, operation);
}

}  // namespace

std::filesystem::path ownExecutable() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw SystemError(error.value(), "readlink /proc/self/exe");
    return programFromLink(path);
}

std::filesystem::path programFromLink(const std::filesystem::path& target) {
    constexpr std::string_view deleted = " (deleted)";
    const std::string& text = target.native();
    std::error_code ignored;
    if (text.size() > deleted.size() && text.ends_with(deleted) && !std::filesystem::exists(target, ignored)) {
        return text.substr(0, text.size() - deleted.size());
    }
    return target;
}

void ignoreBrokenPipeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    });
}

ChildProcess::ChildProcess(const Executor& executor, const Parameters& parameters)
    : input_(executor), output_(executor), pidfd_(executor) {
    ignoreBrokenPipeSignal();

    Pipe stdinPipe = makePipe();
    Pipe stdoutPipe = makePipe();

    SpawnSetup setup;
    // The child starts with every signal at its default action (SIGPIPE included, which this
    // process ignores) and with nothing blocked.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    check(::posix_spawnattr_setsigdefault(&setup.attributes, &all), "posix_spawnattr_setsigdefault");
    check(::posix_spawnattr_setsigmask(&setup.attributes, &none), "posix_spawnattr_setsigmask");
    check(::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
          "posix_spawnattr_setflags");
    check(::posix_spawn_file_actions_adddup2(&setup.actions, stdinPipe.read.get(), STDIN_FILENO),
          "posix_spawn_file_actions_adddup2");
    check(::posix_spawn_file_actions_adddup2(&setup.actions, stdoutPipe.write.get(), STDOUT_FILENO),
          "posix_spawn_file_actions_adddup2");
    check(::posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0),
          "posix_spawn_file_actions_addopen");
    check(::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1),
          "posix_spawn_file_actions_addclosefrom_np");

    const std::string program = parameters.executable.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : parameters.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (parameters.environment) {
        for (const auto& entry : *parameters.environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    pid_t pid = -1;
    int error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                              parameters.environment ? envp.data() : environ);
    if (error != 0) throw SystemError(error, "posix_spawn " + program);

    // The child's ends belong to the child alone: while this process holds the write end of the
    // output pipe, reading it would never reach end of file, not even after the child was killed.
    stdinPipe.read.reset();
    stdoutPipe.write.reset();

    OwnedDescriptor pidfd(pidfdOpen(pid));
    if (pidfd.get() < 0) {
        const int openError = errno;
        // Without a pidfd the child cannot be waited for safely; it is ours and not yet reaped, so
        // its PID still names it.
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw SystemError(openError, "pidfd_open");
    }
    pid_ = pid;
    pidfd_.assign(pidfd.release());
    input_.assign(stdinPipe.write.release());
    output_.assign(stdoutPipe.read.release());
}

ChildProcess::~ChildProcess() {
    if (!termination_ && pidfd_.is_open()) {
        kill();
        reap(true);
    }
    std::error_code ignored;
    input_.close(ignored);
    output_.close(ignored);
    pidfd_.close(ignored);
}

bool ChildProcess::kill() {
    if (termination_ || !pidfd_.is_open()) return false;
    // ESRCH: the child has ended but is not reaped yet; nothing to do.
    pidfdSendSignal(pidfd_.native_handle(), SIGKILL);
    return true;
}

std::optional<Termination> ChildProcess::reap(bool block) {
    if (termination_) return termination_;
    siginfo_t info{};
    for (;;) {
        info.si_pid = 0;
        int options = WEXITED | (block ? 0 : WNOHANG);
        if (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.native_handle()), &info, options) == 0) break;
        if (errno == EINTR) continue;
        throwSystemError("waitid");
    }
    if (info.si_pid == 0) return std::nullopt;  // still running
    Termination termination;
    if (info.si_code == CLD_EXITED) {
        termination.value = info.si_status;
    } else {
        termination.signalled = true;
        termination.value = info.si_status;
    }
    termination_ = termination;
    return termination_;
}

Awaitable<Termination> ChildProcess::wait() {
    while (!termination_) {
        // The pidfd becomes readable when the child has ended.
        std::error_code error;
        co_await pidfd_.async_wait(asio::posix::stream_descriptor::wait_read,
                                   asio::redirect_error(asio::use_awaitable_t<Executor>(), error));
        if (error && error != asio::error::interrupted) throw SystemError(error.value(), "wait for child");
        reap(false);
    }
    co_return *termination_;
}

}  // namespace Platform
