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

    // Calls `handler` with the signal's number on the GUI thread for each of `signals` received.
    // Fails with std::runtime_error when another object routes signals already or the pipe or a
    // handler cannot be made.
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
