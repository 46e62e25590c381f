#include "Support/DesktopSession.hpp"

// Qt before Xlib, whose macros (None, Bool, Status) would rewrite Qt's headers.
#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Testing {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string firstExisting(std::initializer_list<const char*> candidates) {
    for (const char* path : candidates)
        if (::access(path, X_OK) == 0) return path;
    return {};
}

// Xlib's default handler ends the process on any protocol error; a window that goes away while a
// test reads it is no reason to.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// The process id an X client stated for `window` (_NET_WM_PID).
std::optional<long> windowPid(Display* display, ::Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1) {
        long value = 0;
        std::memcpy(&value, data, sizeof value);
        pid = value;
    }
    if (data) XFree(data);
    return pid;
}

std::vector<::Window> childWindows(Display* display, ::Window window) {
    ::Window root = 0, parent = 0;
    ::Window* list = nullptr;
    unsigned int count = 0;
    std::vector<::Window> result;
    if (XQueryTree(display, window, &root, &parent, &list, &count) && list) result.assign(list, list + count);
    if (list) XFree(list);
    return result;
}

// The window's place on the screen when it is shown (mapped, with all its ancestors).
std::optional<DesktopSession::Window> shownWindow(Display* display, ::Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return std::nullopt;
    return DesktopSession::Window{.id = window, .x = x, .y = y, .width = attributes.width, .height = attributes.height};
}

// A private connection to the session's bus; every call waits at most `timeoutMs`.
class SessionBus {
public:
    explicit SessionBus(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ && !dbus_bus_register(connection_, &error)) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
        if (dbus_error_is_set(&error)) {
            message_ = error.message;
            dbus_error_free(&error);
        }
    }
    ~SessionBus() {
        if (!connection_) return;
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool connected() const { return connection_ != nullptr; }
    const std::string& error() const { return message_; }

    // The reply to `message` (taken), or null with error() set.
    DBusMessage* call(DBusMessage* message, int timeoutMs) {
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, message, timeoutMs, &error);
        dbus_message_unref(message);
        if (dbus_error_is_set(&error)) {
            message_ = std::string(error.name) + ": " + error.message;
            dbus_error_free(&error);
        }
        return reply;
    }

    bool nameHasOwner(const char* name) {
        DBusMessage* message = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                            "org.freedesktop.DBus", "NameHasOwner");
        dbus_message_append_args(message, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusMessage* reply = call(message, 1000);
        dbus_bool_t owned = false;
        if (reply) {
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
            dbus_message_unref(reply);
        }
        return owned;
    }

    std::string accessibilityBusAddress() {
        DBusMessage* message = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                            "GetAddress");
        DBusMessage* reply = call(message, 2000);
        std::string address;
        if (reply) {
            const char* text = nullptr;
            if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text)
                address = text;
            dbus_message_unref(reply);
        }
        return address;
    }

    bool setAccessibility(bool enabled) {
        DBusMessage* message = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                            "org.freedesktop.DBus.Properties", "Set");
        const char* interface = "org.a11y.Status";
        const char* property = "IsEnabled";
        DBusMessageIter iter, variant;
        dbus_message_iter_init_append(message, &iter);
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &property);
        dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "b", &variant);
        dbus_bool_t on = enabled;
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
        dbus_message_iter_close_container(&iter, &variant);
        DBusMessage* reply = call(message, 2000);
        if (!reply) return false;
        const bool ok = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        dbus_message_unref(reply);
        return ok;
    }

private:
    DBusConnection* connection_ = nullptr;
    std::string message_;
};

}  // namespace

DesktopSession::DesktopSession(Parameters parameters) : parameters_(parameters) {
    char pattern[] = "/tmp/tolvi-desktop-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("DesktopSession: no temporary folder");
    root_ = pattern;
    try {
        std::filesystem::create_directories(root_ + "/home");
        std::filesystem::create_directories(root_ + "/runtime");
        ::chmod((root_ + "/runtime").c_str(), 0700);

        // The X server picks a free display and reports its number once it accepts clients.
        int report[2];
        std::string reportBuffer;
        if (::pipe2(report, O_CLOEXEC) != 0) fail("no pipe");
        xserver_ = spawn("Xvfb",
                         {firstExisting({"/usr/bin/Xvfb"}), "-displayfd", "3", "-screen", "0", "1600x1200x24",
                          "-nolisten", "tcp", "-noreset"},
                         environment(false, false), false, report[1]);
        ::close(report[1]);
        const std::string number = readLine(report[0], reportBuffer, parameters_.startTimeout, "the X server's display");
        ::close(report[0]);
        display_ = ":" + number;

        reportBuffer.clear();
        if (::pipe2(report, O_CLOEXEC) != 0) fail("no pipe");
        bus_ = spawn("dbus-daemon",
                     {firstExisting({"/usr/bin/dbus-daemon", "/bin/dbus-daemon"}), "--session", "--nofork",
                      "--nopidfile", "--address=unix:path=" + root_ + "/runtime/bus", "--print-address=3"},
                     environment(true, false), false, report[1]);
        ::close(report[1]);
        busAddress_ = readLine(report[0], reportBuffer, parameters_.startTimeout, "the session bus address");
        ::close(report[0]);

        startAccessibilityBus();

        installDesktopEntry();

        if (parameters_.trayHost) startTrayHost();
        if (parameters_.startFixture) startFixture();
    } catch (...) {
        teardown();
        throw;
    }
}

void DesktopSession::startFixture() {
    if (fixture_.pid > 0) fail("the fixture is already running");
    std::vector<std::string> arguments{TOLVI_DESKTOP_FIXTURE};
    if (parameters_.labels > 0) {
        arguments.push_back("--labels");
        arguments.push_back(std::to_string(parameters_.labels));
    }
    std::vector<std::string> fixtureEnvironment = environment(true, true);
    fixtureEnvironment.push_back("QT_QPA_PLATFORM=xcb");
    fixtureEnvironment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    outputBuffer_.clear();
    fixture_ = spawn("fixture", arguments, fixtureEnvironment, true);
    const std::string ready = readLine(fixture_.output, outputBuffer_, parameters_.startTimeout, "the fixture's readiness");
    if (ready != "ready") fail("the fixture said \"" + ready + "\"");
}

DesktopSession::~DesktopSession() { teardown(); }

void DesktopSession::startAccessibilityBus() {
    const std::string launcher =
        firstExisting({"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"});
    if (launcher.empty()) fail("at-spi-bus-launcher is not installed");
    launcher_ = spawn("at-spi-bus-launcher", {launcher, "--launch-immediately"}, environment(true, true), false);

    SessionBus bus(busAddress_);
    if (!bus.connected()) fail("cannot reach the session bus: " + bus.error());
    // Ask for the address only once the launcher owns its name: an earlier call would make the bus
    // start a second launcher of its own.
    if (!waitUntil([&] { return bus.nameHasOwner("org.a11y.Bus"); }, parameters_.startTimeout))
        fail("the accessibility bus launcher did not start");
    std::string address;
    if (!waitUntil([&] { return !(address = bus.accessibilityBusAddress()).empty(); }, parameters_.startTimeout))
        fail("the accessibility bus has no address: " + bus.error());
    if (!bus.setAccessibility(true)) fail("cannot switch accessibility on: " + bus.error());
}

void DesktopSession::installDesktopEntry() {
    const std::filesystem::path applications = dataHome() + "/applications";
    std::filesystem::create_directories(applications);
    std::ofstream entry(applications / "org.tolvi.DesktopFixture.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Desktop Fixture\nExec=" << TOLVI_DESKTOP_FIXTURE << "\n";
    if (!entry.flush()) fail("cannot install the fixture's desktop entry");
}

std::vector<std::string> DesktopSession::environment(bool withDisplay, bool withBus) const {
    std::vector<std::string> result{
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + root_ + "/home",
        "XDG_RUNTIME_DIR=" + root_ + "/runtime",
        "XDG_CONFIG_HOME=" + root_ + "/home/.config",
        "XDG_DATA_HOME=" + root_ + "/home/.local/share",
        "XDG_CACHE_HOME=" + root_ + "/home/.cache",
        "LANG=C.UTF-8",
        // The launcher keeps the accessibility switch in the desktop settings; keep them in memory.
        "GSETTINGS_BACKEND=memory",
    };
    if (withDisplay) result.push_back("DISPLAY=" + display_);
    if (withBus) result.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    return result;
}

// fork and exec rather than posix_spawn, for what the child sets up before it runs: a process group
// of its own (for the kill at teardown) and SIGTERM when this process dies, so that nothing outlives
// a test program that crashed.
DesktopSession::Child DesktopSession::spawn(const std::string& name, const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& environment, bool pipeStandardStreams,
                                            int reportFd) {
    if (arguments.empty() || arguments.front().empty()) fail(name + " is not installed");
    Child child;
    child.name = name;

    int input[2] = {-1, -1}, output[2] = {-1, -1};
    if (pipeStandardStreams) {
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) fail("no pipe");
    } else {
        input[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    const std::string logPath = root_ + "/" + name + ".log";
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Unless piped, the standard output goes to the log too.
    if (!pipeStandardStreams && log >= 0) output[1] = ::fcntl(log, F_DUPFD_CLOEXEC, 0);
    if (input[0] < 0 || output[1] < 0 || log < 0) fail("cannot open the streams of " + name);

    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaction(signal, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (reportFd >= 0) {
            if (reportFd == 3) ::fcntl(3, F_SETFD, 0);
            else ::dup2(reportFd, 3);
        }
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    const int error = errno;
    ::close(input[0]);
    ::close(output[1]);
    ::close(log);
    if (pid < 0) {
        if (pipeStandardStreams) {
            ::close(input[1]);
            ::close(output[0]);
        }
        fail("cannot start " + name + ": " + std::strerror(error));
    }
    ::setpgid(pid, pid);  // also here, so that the group exists whichever side runs first
    child.pid = pid;
    if (pipeStandardStreams) {
        child.input = input[1];
        child.output = output[0];
    }
    return child;
}

std::string DesktopSession::readLine(int fd, std::string& buffer, double seconds, const std::string& what) {
    const auto start = Clock::now();
    for (;;) {
        if (const auto end = buffer.find('\n'); end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return line;
        }
        const double left = seconds - secondsSince(start);
        if (left <= 0) fail("timed out waiting for " + what);
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char chunk[256];
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) fail("the writer closed before " + what);
        buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

void DesktopSession::exportToThisProcess() const {
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
}

void DesktopSession::command(const std::string& line) {
    if (fixture_.input < 0) fail("the fixture is not running");
    const std::string text = line + "\n";
    if (::write(fixture_.input, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        fail("cannot write to the fixture");
    const std::string answer = readLine(fixture_.output, outputBuffer_, parameters_.startTimeout, "the answer to \"" + line + "\"");
    if (answer != "ok") fail("the fixture answered \"" + answer + "\" to \"" + line + "\"");
}

void DesktopSession::setAccessibility(bool enabled) {
    SessionBus bus(busAddress_);
    if (!bus.connected() || !bus.setAccessibility(enabled)) fail("cannot switch accessibility: " + bus.error());
}

bool DesktopSession::fixtureRunning() {
    if (fixture_.pid <= 0) return false;
    return ::waitpid(fixture_.pid, nullptr, WNOHANG) == 0;
}

void DesktopSession::quitFixture() {
    if (fixture_.pid <= 0) return;
    const std::string text = "quit\n";
    [[maybe_unused]] const ssize_t written = ::write(fixture_.input, text.data(), text.size());
    stop(fixture_, parameters_.startTimeout);
}

bool DesktopSession::waitUntil(const std::function<bool()>& condition, double seconds, double interval) {
    const auto start = Clock::now();
    for (;;) {
        if (condition()) return true;
        if (secondsSince(start) >= seconds) return condition();
        std::this_thread::sleep_for(std::chrono::duration<double>(interval));
    }
}

// Waits up to `seconds` for the child to leave by itself (after a quit) or on SIGTERM, then kills its
// whole group.
void DesktopSession::stop(Child& child, double seconds) {
    if (child.pid > 0) {
        const auto exited = [&] {
            const pid_t result = ::waitpid(child.pid, nullptr, WNOHANG);
            return result == child.pid || (result < 0 && errno == ECHILD);
        };
        if (!waitUntil(exited, std::min(seconds, 5.0))) {
            ::kill(-child.pid, SIGTERM);
            if (!waitUntil(exited, 5.0)) {
                ::kill(-child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
            }
        }
        // Whatever the child started in its group goes with it.
        ::kill(-child.pid, SIGKILL);
        child.pid = -1;
    }
    if (child.input >= 0) ::close(child.input);
    if (child.output >= 0) ::close(child.output);
    child.input = child.output = -1;
}

void DesktopSession::teardown() {
    // This process's X connection goes before the server does: Xlib ends a process whose server
    // vanishes under an open connection.
    if (x_) {
        XCloseDisplay(x_);
        x_ = nullptr;
    }
    for (Child& program : programs_) {
        if (program.pid > 0) ::kill(-program.pid, SIGTERM);
        stop(program, 5.0);
    }
    programs_.clear();
    if (fixture_.pid > 0) {
        if (fixture_.input >= 0) {
            ::close(fixture_.input);  // the end of its input makes it quit
            fixture_.input = -1;
        }
        stop(fixture_, 5.0);
    }
    for (Child* child : {&tray_, &launcher_, &bus_, &xserver_}) {
        if (child->pid > 0) ::kill(-child->pid, SIGTERM);
        stop(*child, 0.0);
    }
    if (!root_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        root_.clear();
    }
}

std::string DesktopSession::logs() const {
    std::ostringstream text;
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root_, ignored))
        if (entry.path().extension() == ".log") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string content = programLog(name);
        if (content.size() > 4000) content = "..." + content.substr(content.size() - 4000);
        if (!content.empty()) text << "--- " << name << ":\n" << content << "\n";
    }
    return text.str();
}

std::string DesktopSession::programLog(const std::string& name) const {
    std::ifstream file(root_ + "/" + name + ".log");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void DesktopSession::startTrayHost() {
    tray_ = spawn("trayer",
                  {firstExisting({"/usr/bin/trayer"}), "--edge", "top", "--align", "right", "--widthtype", "request",
                   "--height", "24", "--SetDockType", "true", "--transparent", "false"},
                  environment(true, true), false);
    // Ready once it owns the screen's system-tray selection.
    Display* display = xDisplay();
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.c_str(), False);
    if (!waitUntil([&] { return XGetSelectionOwner(display, atom) != 0; }, parameters_.startTimeout))
        fail("the tray host did not take the system tray");
}

_XDisplay* DesktopSession::xDisplay() {
    if (!x_) {
        XSetErrorHandler(ignoreXErrors);
        x_ = XOpenDisplay(display_.c_str());
        if (!x_) fail("cannot open the display " + display_);
    }
    return x_;
}

pid_t DesktopSession::startProgram(const std::string& name, const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment) {
    std::vector<std::string> merged = this->environment(true, true);
    for (const std::string& entry : environment) {
        const std::string key = entry.substr(0, entry.find('=') + 1);
        const auto same = std::find_if(merged.begin(), merged.end(),
                                       [&](const std::string& existing) { return existing.rfind(key, 0) == 0; });
        if (same != merged.end()) *same = entry;
        else merged.push_back(entry);
    }
    programs_.push_back(spawn(name, arguments, merged, false));
    return programs_.back().pid;
}

namespace {

// The state letter of each thread of `pid` (the main thread first), with the kernel's wait it
// sleeps in: "Z" for a main thread that has ended, "D(...)" for an uninterruptible wait.
std::string threadStates(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    const auto stateOf = [](const std::string& task) {
        std::ifstream file(task + "/stat");
        std::string stat;
        try {  // a thread that ends while it is read fails the read, which the stream buffer throws
            stat.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            return std::string("?");
        }
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) return std::string("?");
        std::string state(1, stat[close + 2]);
        std::ifstream wchan(task + "/wchan");
        std::string wait;
        if (std::getline(wchan, wait) && !wait.empty() && wait != "0") state += "(" + wait + ")";
        return state;
    };
    std::string text = stateOf(folder);
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(folder + "/task", ignored)) {
        if (task.path().filename() == std::to_string(pid)) continue;
        text += " " + stateOf(task.path().string());
    }
    return text;
}

// The stacks of every thread of `pid`, read by a debugger when the machine has one; a line saying so
// otherwise.
std::string threadStacks(pid_t pid) {
    const char* debugger = "/usr/bin/gdb";
    if (::access(debugger, X_OK) != 0) return "(no debugger on this machine to read them)\n";
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return "(no pipe to read them)\n";
    const std::string target = std::to_string(pid);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        const char* arguments[] = {debugger, "-nx", "-batch", "-p", target.c_str(), "-ex", "thread apply all bt", nullptr};
        ::execv(debugger, const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    ::close(output[1]);
    std::string text;
    if (child > 0) {
        char buffer[4096];
        // A debugger that hangs itself is given up after a minute.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            pollfd ready{output[0], POLLIN, 0};
            if (::poll(&ready, 1, 1000) <= 0) continue;
            const ssize_t count = ::read(output[0], buffer, sizeof buffer);
            if (count <= 0) break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(output[0]);
    return text;
}

}  // namespace

std::optional<int> DesktopSession::waitForExit(pid_t pid, double seconds) {
    const auto program = std::find_if(programs_.begin(), programs_.end(), [&](const Child& c) { return c.pid == pid; });
    if (pid <= 0 || program == programs_.end()) fail("no program " + std::to_string(pid) + " of this session runs");
    int status = 0;
    const auto reaped = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
    bool ended = waitUntil(reaped, seconds, 0.002);
    // A program whose main thread has ended has called its exit within the bound; the kernel reports it
    // only once its last thread is down, which a thread in an uninterruptible wait (a flush to a busy
    // disk) can hold up for a while on a loaded machine.
    if (!ended && threadStates(pid).starts_with("Z")) ended = waitUntil(reaped, 300, 0.01);
    if (!ended) {
        // What every thread of it is doing, for the failure's report.
        std::cerr << "--- " << program->name << " still runs after " << seconds << " s; its threads' states: "
                  << threadStates(pid) << "\n"
                  << threadStacks(pid) << std::endl;
        return std::nullopt;
    }
    // Whatever it left in its group goes with it.
    ::kill(-pid, SIGKILL);
    programs_.erase(program);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

std::optional<DesktopSession::Window> DesktopSession::trayIcon(pid_t owner) {
    if (tray_.pid <= 0) return std::nullopt;
    Display* display = xDisplay();
    // Depth first through the windows of the tray host's own top-level windows.
    std::vector<::Window> pending;
    for (::Window window : childWindows(display, DefaultRootWindow(display)))
        if (windowPid(display, window) == tray_.pid) pending.push_back(window);
    while (!pending.empty()) {
        const ::Window window = pending.back();
        pending.pop_back();
        if (windowPid(display, window) == owner) {
            if (auto shown = shownWindow(display, window); shown && shown->width > 0 && shown->height > 0) return shown;
        }
        for (::Window child : childWindows(display, window)) pending.push_back(child);
    }
    return std::nullopt;
}

std::vector<DesktopSession::Window> DesktopSession::topLevelWindows(pid_t owner) {
    Display* display = xDisplay();
    std::vector<Window> result;
    for (::Window window : childWindows(display, DefaultRootWindow(display))) {
        if (windowPid(display, window) != owner) continue;
        if (auto shown = shownWindow(display, window)) result.push_back(*shown);
    }
    return result;
}

std::optional<DesktopSession::Window> DesktopSession::largestWindow(pid_t owner, int minimumWidth, double seconds) {
    std::optional<Window> shown;
    const bool found = waitUntil(
        [&] {
            for (const Window& window : topLevelWindows(owner))
                if (!shown || window.width * window.height > shown->width * shown->height) shown = window;
            return shown && shown->width > minimumWidth;
        },
        seconds, 0.1);
    if (!found) return std::nullopt;
    return shown;
}

void DesktopSession::runTool(const std::string& name, const std::vector<std::string>& arguments) {
    Child tool = spawn(name, arguments, environment(true, true), false);
    int status = 0;
    const bool ended = waitUntil([&] { return ::waitpid(tool.pid, &status, WNOHANG) == tool.pid; },
                                 parameters_.startTimeout, 0.002);
    if (!ended) {
        stop(tool, 0.0);
        fail(name + " did not finish");
    }
    tool.pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(name + " failed");
}

void DesktopSession::click(int x, int y, int button) {
    runTool("xdotool", {firstExisting({"/usr/bin/xdotool"}), "mousemove", std::to_string(x), std::to_string(y),
                        "click", std::to_string(button)});
}

void DesktopSession::pressKey(const std::string& key) {
    runTool("xdotool", {firstExisting({"/usr/bin/xdotool"}), "key", key});
}

DesktopSession::ScreenImage DesktopSession::grabScreen() {
    Display* display = xDisplay();
    const int screen = DefaultScreen(display);
    ScreenImage result;
    result.width = DisplayWidth(display, screen);
    result.height = DisplayHeight(display, screen);
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(result.width),
                              static_cast<unsigned>(result.height), AllPlanes, ZPixmap);
    if (!image) fail("cannot read the screen");
    const bool rgb = image->red_mask == 0xff0000 && image->green_mask == 0x00ff00 && image->blue_mask == 0x0000ff;
    if (rgb) {
        result.pixels.reserve(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height));
        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x)
                result.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffffu);
    }
    XDestroyImage(image);
    if (!rgb) fail("the screen is not 24-bit RGB");
    return result;
}

bool DesktopSession::ScreenImage::savePng(const std::filesystem::path& path) const {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = 0xff000000u | at(x, y);
    }
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    return !error && image.save(QString::fromStdString(path.string()), "PNG");
}

void DesktopSession::fail(const std::string& message) {
    throw std::runtime_error("DesktopSession: " + message + "\n" + logs());
}

}  // namespace Testing
