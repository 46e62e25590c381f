#pragma once

// The Qt GUI thread as the application's main thread: an executor and a MainThread whose handlers
// are queued to the GUI event loop, one at a time, in order. Handlers still queued when the
// GuiThread ends are dropped. Made and ended on the GUI thread, while the Qt application lives.

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/MainThread.hpp"

#include <functional>
#include <memory>

namespace MacHost {

class GuiThread final : public Platform::MainThread {
public:
    GuiThread();
    ~GuiThread() override;
    GuiThread(const GuiThread&) = delete;
    GuiThread& operator=(const GuiThread&) = delete;

    // The process's GUI thread, made on first use (on the GUI thread) and kept for the life of the
    // process.
    static std::shared_ptr<GuiThread> shared();

    Platform::Executor executor() const;
    void post(std::function<void()> work) override;

    struct Context;

private:
    std::unique_ptr<Context> context_;
};

}  // namespace MacHost
