#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct sd_bus sd_bus;

namespace Platform {

// One D-Bus connection served by a thread of its own: every signal handler and every posted job
// runs on that thread, one at a time. The connection is not touched by any other thread once the
// loop runs.
class BusLoop {
public:
    // Takes the connection (already started); its handlers may be installed before `start()`.
    explicit BusLoop(sd_bus* bus);
    ~BusLoop();  // stops the thread, then closes the connection
    BusLoop(const BusLoop&) = delete;
    BusLoop& operator=(const BusLoop&) = delete;

    sd_bus* bus() const { return bus_; }

    void start();

    // Runs `job` on the loop's thread; jobs posted after the loop stopped are dropped.
    void post(std::function<void(sd_bus*)> job);

    // Whether the connection failed (the loop ended on its own).
    bool broken() const;

private:
    struct State;
    sd_bus* bus_;
    std::shared_ptr<State> state_;
};

// Opens a bus connection: the system bus, or the bus at `address` when one is given. Answers null
// (with the reason in `error`) when no connection can be made.
sd_bus* openBus(const std::string* address, std::string& error);

}  // namespace Platform
