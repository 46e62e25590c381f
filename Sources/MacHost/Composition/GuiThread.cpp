#include "MacHost/Composition/GuiThread.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>

#include <type_traits>
#include <utility>

namespace MacHost {

// The execution context of the GUI thread's executor: the object whose event loop runs the handlers.
struct GuiThread::Context : asio::execution_context {
    QObject receiver;
};

namespace {

// Queues each handler to the receiver's thread; never runs one inline.
class QueuedExecutor {
public:
    explicit QueuedExecutor(GuiThread::Context* context) : context_(context) {}

    asio::execution_context& query(asio::execution::context_t) const noexcept { return *context_; }
    static constexpr asio::execution::blocking_t query(asio::execution::blocking_t) noexcept {
        return asio::execution::blocking.never;
    }
    QueuedExecutor require(asio::execution::blocking_t::never_t) const noexcept { return *this; }

    template <class Function>
    void execute(Function&& function) const {
        // The slot object may be copied: the handler, which may be move-only, lives behind a pointer.
        auto handler = std::make_shared<std::decay_t<Function>>(std::forward<Function>(function));
        QMetaObject::invokeMethod(&context_->receiver, [handler] { (*handler)(); }, Qt::QueuedConnection);
    }

    bool operator==(const QueuedExecutor& other) const noexcept { return context_ == other.context_; }
    bool operator!=(const QueuedExecutor& other) const noexcept { return context_ != other.context_; }

private:
    GuiThread::Context* context_;
};

}  // namespace

GuiThread::GuiThread() : context_(std::make_unique<Context>()) {}

GuiThread::~GuiThread() = default;

std::shared_ptr<GuiThread> GuiThread::shared() {
    static const std::shared_ptr<GuiThread> instance = std::make_shared<GuiThread>();
    return instance;
}

Platform::Executor GuiThread::executor() const { return QueuedExecutor(context_.get()); }

void GuiThread::post(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_->receiver, std::move(work), Qt::QueuedConnection);
}

}  // namespace MacHost
