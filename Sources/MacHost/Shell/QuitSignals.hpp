#pragma once

// The quit signals (SIGTERM, SIGINT, SIGHUP) turned into calls on the GUI thread: the signal
// handler only writes the signal's number into a pipe, whose reading end a socket notifier watches
// on the GUI thread. One object at a time per process; it puts the previous handlers back when it
// goes. GUI thread only, while the Qt application lives.

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace MacHost {

class QuitSignals final : public QObject {
public:
    static std::vector<int> standardSignals() { return {SIGTERM, SIGINT, SIGHUP}; }

    // Holds `signals` back in the calling thread, and so in every thread it starts from then on, until
    // an object routes them in that thread. Called first thing in the process, before any thread
    // starts, a quit signal that comes while the application launches waits for the route (and then
    // takes it) instead of ending the process on the spot.
    static void holdUntilRouted(const std::vector<int>& signals = standardSignals());

    // Calls `handler` with the signal's number on the GUI thread for each of `signals` received.
    // Lets the signals through in the calling thread again, so that one held back since
    // holdUntilRouted reaches the handler too. Fails with std::runtime_error when another object
    // routes signals already or the pipe or a handler cannot be made.
    explicit QuitSignals(std::function<void(int)> handler, std::vector<int> signals = standardSignals());
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void drain();

    std::function<void(int)> handler_;
    std::vector<int> signals_;
    std::vector<struct sigaction> previous_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace MacHost
