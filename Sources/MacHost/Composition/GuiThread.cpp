#include "MacHost/Composition/GuiThread.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>

#include <mutex>
#include <type_traits>
#include <utility>

namespace MacHost {

// The execution context of the GUI thread's executor. Executors share it and may outlive the
// GuiThread (a store operation may finish after it ended): the receiver, whose thread's event loop
// runs the handlers, is detached when the GuiThread ends, and later handlers are dropped.
struct GuiThread::Context : asio::execution_context {
    std::mutex mutex;
    QObject* receiver = nullptr;

    // Destroys the work the context's services still hold (a strand's queued handlers hold
    // executors, and so this context: left alone, that cycle would never end). Work given later is
    // dropped on arrival.
    void end() { shutdown(); }

    template <class Handler>
    void queue(Handler handler) {
        std::lock_guard lock(mutex);
        if (receiver) QMetaObject::invokeMethod(receiver, std::move(handler), Qt::QueuedConnection);
    }
};

namespace {

// Queues each handler to the receiver's thread; never runs one inline.
class QueuedExecutor {
public:
    explicit QueuedExecutor(std::shared_ptr<GuiThread::Context> context) : context_(std::move(context)) {}

    asio::execution_context& query(asio::execution::context_t) const noexcept { return *context_; }
    static constexpr asio::execution::blocking_t query(asio::execution::blocking_t) noexcept {
        return asio::execution::blocking.never;
    }
    QueuedExecutor require(asio::execution::blocking_t::never_t) const noexcept { return *this; }

    template <class Function>
    void execute(Function&& function) const {
        // The slot object may be copied: the handler, which may be move-only, lives behind a pointer.
        auto handler = std::make_shared<std::decay_t<Function>>(std::forward<Function>(function));
        context_->queue([handler] { (*handler)(); });
    }

    bool operator==(const QueuedExecutor& other) const noexcept { return context_ == other.context_; }
    bool operator!=(const QueuedExecutor& other) const noexcept { return context_ != other.context_; }

private:
    std::shared_ptr<GuiThread::Context> context_;
};

}  // namespace

GuiThread::GuiThread() : context_(std::make_shared<Context>()), receiver_(std::make_unique<QObject>()) {
    context_->receiver = receiver_.get();
}

GuiThread::~GuiThread() {
    {
        std::lock_guard lock(context_->mutex);
        context_->receiver = nullptr;
    }
    // Deleting the receiver drops the handlers still queued to it.
    receiver_.reset();
    context_->end();
}

std::shared_ptr<GuiThread> GuiThread::shared() {
    static const std::shared_ptr<GuiThread> instance = std::make_shared<GuiThread>();
    return instance;
}

Platform::Executor GuiThread::executor() const { return QueuedExecutor(context_); }

void GuiThread::post(std::function<void()> work) { context_->queue(std::move(work)); }

}  // namespace MacHost
