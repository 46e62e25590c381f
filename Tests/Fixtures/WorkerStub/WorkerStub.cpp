// A stand-in for the model worker, driven by its environment:
//   WORKER_STUB_MARKER  a file (or FIFO) to which "started" is written first
//   WORKER_STUB_STDERR  text written to standard error
//   WORKER_STUB_MODE    echo (default): read all input, write it back in pieces of
//                         WORKER_STUB_PIECE bytes (default all at once), exit 0
//                       silent: read all input, write nothing, exit 0
//                       exit: read all input, exit with WORKER_STUB_STATUS
//                       segv: read all input, end through SIGSEGV
//                       hang: wait forever without reading
//                       closeStdin: close standard input unread, exit with WORKER_STUB_STATUS
//                       write: read all input, write WORKER_STUB_BYTES bytes, then exit 0, or wait
//                         forever when WORKER_STUB_HANG is set
//                       answer: read all input, write the text of WORKER_STUB_ANSWER, exit 0
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string variable(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            std::_Exit(70);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::string readAll() {
    std::string input;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(0, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        input.append(chunk, static_cast<std::size_t>(got));
    }
    return input;
}

[[noreturn]] void hang() {
    for (;;) ::pause();
}

}  // namespace

int main() {
    const std::string marker = variable("WORKER_STUB_MARKER");
    if (!marker.empty()) {
        int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return 71;
        writeAll(fd, "started\n", 8);
        ::close(fd);
    }
    const std::string errorText = variable("WORKER_STUB_STDERR");
    if (!errorText.empty()) writeAll(2, errorText.data(), errorText.size());

    const std::string mode = variable("WORKER_STUB_MODE", "echo");
    const int status = std::atoi(variable("WORKER_STUB_STATUS", "0").c_str());
    if (mode == "hang") hang();
    if (mode == "closeStdin") {
        ::close(0);
        return status;
    }
    const std::string input = readAll();
    if (mode == "silent") return 0;
    if (mode == "exit") return status;
    if (mode == "segv") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        return 72;
    }
    if (mode == "write") {
        const std::string bytes(std::strtoull(variable("WORKER_STUB_BYTES", "0").c_str(), nullptr, 10), 'x');
        writeAll(1, bytes.data(), bytes.size());
        if (!variable("WORKER_STUB_HANG").empty()) hang();
        return 0;
    }
    if (mode == "answer") {
        const std::string answer = variable("WORKER_STUB_ANSWER");
        writeAll(1, answer.data(), answer.size());
        return 0;
    }
    std::size_t piece = std::strtoull(variable("WORKER_STUB_PIECE", "0").c_str(), nullptr, 10);
    if (piece == 0) piece = input.size() > 0 ? input.size() : 1;
    for (std::size_t offset = 0; offset < input.size(); offset += piece)
        writeAll(1, input.data() + offset, std::min(piece, input.size() - offset));
    return 0;
}
