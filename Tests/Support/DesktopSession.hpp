#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace Testing {

// A private desktop session for one test program: a virtual X server (Xvfb), a session bus of its
// own, the accessibility bus launcher, accessibility switched on, and the Qt fixture application
// (Tests/Fixtures/DesktopFixture) showing its window "Fixture Form". The fixture's desktop entry,
// "org.tolvi.DesktopFixture.desktop" (Name "Desktop Fixture", Exec the fixture's path), is installed
// in the session's data home.
//
// Nothing is taken from the caller's environment: every child gets an explicit environment with its
// own HOME and a 0700 XDG_RUNTIME_DIR under one temporary folder, so the session works as root, with
// no display, no session bus and no standard input (as in CI). Every wait is bounded and polled;
// the destructor ends every child by its process-group id (each child leads a group of its own, which
// also holds what it starts, such as the accessibility bus), even after a failed start. That includes
// the programs a test starts in the session (startProgram).
//
// With a tray host (Parameters::trayHost), `trayer` runs along the top edge of the screen, aligned
// right, and holds the status icons of the session's applications (the XEmbed system tray).
class DesktopSession {
public:
    struct Parameters {
        int labels = 0;              // extra labels the fixture shows
        double startTimeout = 30.0;  // seconds for each step of the start
        bool startFixture = true;    // false: the session starts without the fixture (see startFixture)
        bool trayHost = false;       // also start the tray host
    };

    // A window's place on the screen, in screen pixels.
    struct Window {
        unsigned long id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // The whole screen, one 0xRRGGBB value per pixel, row by row.
    struct ScreenImage {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;

        std::uint32_t at(int x, int y) const {
            return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        }
        // Writes the image as a PNG, creating the folders on the way; false when it cannot.
        bool savePng(const std::filesystem::path& path) const;
    };

    // Starts the session; throws std::runtime_error, with the children's logs, when a step fails.
    explicit DesktopSession(Parameters parameters);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    pid_t fixturePid() const { return fixture_.pid; }
    const std::string& display() const { return display_; }
    const std::string& sessionBusAddress() const { return busAddress_; }
    // The session's XDG_DATA_HOME, holding applications/org.tolvi.DesktopFixture.desktop.
    std::string dataHome() const { return root_ + "/home/.local/share"; }

    // Points this process at the session: DISPLAY and DBUS_SESSION_BUS_ADDRESS, with any inherited
    // AT_SPI_BUS_ADDRESS removed. Call before any thread that reads the environment starts.
    void exportToThisProcess() const;

    // Sends one command line to the fixture and waits (bounded) for its "ok".
    void command(const std::string& line);

    // Switches the desktop's accessibility (org.a11y.Status "IsEnabled") on or off.
    void setAccessibility(bool enabled);

    // Starts the fixture (when the session was made without it, or after quitFixture) and waits,
    // bounded, until it is ready; throws std::runtime_error when it is running already or does not
    // get ready.
    void startFixture();

    // Asks the fixture to quit and waits (bounded) until it has exited; kills it when it does not.
    void quitFixture();

    // Whether the fixture process is still running.
    bool fixtureRunning();

    // Evaluates `condition` until it holds or `seconds` have passed, pausing `interval` between
    // tries; returns its last value.
    static bool waitUntil(const std::function<bool()>& condition, double seconds, double interval = 0.01);

    // The standard error output of the children so far, for failure messages.
    std::string logs() const;

    // Starts a program of the test in the session: the session's environment (display, session bus,
    // HOME and XDG folders) with `environment` ("NAME=value") replacing or adding entries, its
    // standard input the null device, its standard output and error in the log `name` (see
    // programLog). It leads a process group of its own, and the session ends that group at the
    // latest when it ends. Throws std::runtime_error when it cannot be started.
    pid_t startProgram(const std::string& name, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {});
    // Waits up to `seconds` for a program of startProgram to end and reaps it: its exit status, or 128
    // plus the signal that ended it; none when it still runs after `seconds`.
    std::optional<int> waitForExit(pid_t pid, double seconds);
    // What a program of startProgram wrote so far.
    std::string programLog(const std::string& name) const;

    // The tray host's process; -1 without one.
    pid_t trayHostPid() const { return tray_.pid; }
    // The shown window of process `owner` that the tray host holds (an icon embedded in its panel);
    // none while it holds none.
    std::optional<Window> trayIcon(pid_t owner);
    // The shown top-level windows of process `owner`.
    std::vector<Window> topLevelWindows(pid_t owner);
    // The largest shown top-level window of `owner` once one is wider than `minimumWidth`, waited
    // for at most `seconds`; none after that.
    std::optional<Window> largestWindow(pid_t owner, int minimumWidth, double seconds);
    // Moves the pointer to (x, y) and clicks `button` there, as a person would (xdotool, through the
    // server's XTEST extension).
    void click(int x, int y, int button = 1);
    // Presses and releases one key, named as an X keysym ("Escape"), as a person would.
    void pressKey(const std::string& key);
    // The screen's current content.
    ScreenImage grabScreen();

private:
    struct Child {
        pid_t pid = -1;
        std::string name;
        int input = -1;   // our end of its standard input, when piped
        int output = -1;  // our end of its standard output, when piped
    };

    Child spawn(const std::string& name, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, bool pipeStandardStreams, int reportFd = -1);
    std::string readLine(int fd, std::string& buffer, double seconds, const std::string& what);
    std::vector<std::string> environment(bool withDisplay, bool withBus) const;
    void startAccessibilityBus();
    void startTrayHost();
    _XDisplay* xDisplay();
    void runTool(const std::string& name, const std::vector<std::string>& arguments);
    void installDesktopEntry();
    void stop(Child& child, double seconds);
    void teardown();
    [[noreturn]] void fail(const std::string& message);

    Parameters parameters_;
    std::string root_;  // temporary folder holding home/, runtime/ and the logs
    std::string display_;
    std::string busAddress_;
    Child xserver_;
    Child bus_;
    Child launcher_;
    Child fixture_;
    Child tray_;
    std::vector<Child> programs_;  // started by the test, not yet reaped
    _XDisplay* x_ = nullptr;       // this process's connection to the X server, opened on first use
    std::string outputBuffer_;  // fixture output read past the last line taken
};

}  // namespace Testing
