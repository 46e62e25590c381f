#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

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
// also holds what it starts, such as the accessibility bus), even after a failed start.
class DesktopSession {
public:
    struct Parameters {
        int labels = 0;              // extra labels the fixture shows
        double startTimeout = 30.0;  // seconds for each step of the start
        bool startFixture = true;    // false: the session starts without the fixture (see startFixture)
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
    std::string outputBuffer_;  // fixture output read past the last line taken
};

}  // namespace Testing
