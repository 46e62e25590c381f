#include "Platform/Desktop/DistributedNotifications.hpp"

#include "Platform/Desktop/SessionBus.hpp"
#include "Platform/Log/Log.hpp"
#include "Platform/Session/BusLoop.hpp"

#include <systemd/sd-bus.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {

namespace {

const Log::Logger distributedNotificationsLogger("DistributedNotifications");

}  // namespace

struct DistributedNotifications::State {
    std::shared_ptr<MainThread> mainThread;
    mutable std::mutex mutex;
    std::map<Token, std::pair<std::string, Callback>> observers;
    Token lastToken = 0;
    std::unique_ptr<BusLoop> loop;

    // On the bus thread: hands the notification to the main thread, where each observer still
    // registered for the name is called.
    void deliver(std::string name, std::optional<std::string> object, const std::shared_ptr<State>& self)
    {
        mainThread->post([weak = std::weak_ptr<State>(self), name = std::move(name), object = std::move(object)] {
            const std::shared_ptr<State> state = weak.lock();
            if (!state) return;
            std::vector<Token> tokens;
            {
                std::lock_guard lock(state->mutex);
                for (const auto& [token, observer] : state->observers)
                    if (observer.first == name) tokens.push_back(token);
            }
            for (Token token : tokens) {
                Callback callback;
                {
                    std::lock_guard lock(state->mutex);
                    const auto found = state->observers.find(token);
                    // An earlier observer may have removed this one.
                    if (found == state->observers.end()) continue;
                    callback = found->second.second;
                }
                callback(object);
            }
        });
    }

    static int received(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        auto* holder = static_cast<std::weak_ptr<State>*>(userdata);
        const std::shared_ptr<State> state = holder->lock();
        if (!state) return 0;
        const char* name = nullptr;
        if (sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &name) < 0 || name == nullptr) return 0;
        std::optional<std::string> object;
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(message, &type, &contents) > 0 && type == SD_BUS_TYPE_VARIANT && contents != nullptr
            && std::string_view(contents) == "s") {
            const char* text = nullptr;
            if (sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) > 0
                && sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &text) >= 0 && text != nullptr) {
                object = std::string(text);
            }
        }
        state->deliver(name, std::move(object), state);
        return 0;
    }

    // The match's user data: the bus thread reaches the state only while it lives.
    std::weak_ptr<State> self;
};

DistributedNotifications::DistributedNotifications(std::shared_ptr<MainThread> mainThread, Options options)
    : state_(std::make_shared<State>())
{
    state_->mainThread = std::move(mainThread);
    state_->self = state_;
    std::string error;
    sd_bus* bus = openSessionBus(options.sessionBusAddress, error);
    if (bus == nullptr) {
        distributedNotificationsLogger.info("No session bus for distributed notifications: " + error);
        return;
    }
    state_->loop = std::make_unique<BusLoop>(bus);
    // Any sender; the match is in place before this returns.
    const int matched = sd_bus_match_signal(bus, nullptr, nullptr, DistributedNotification::path,
                                            DistributedNotification::interface, DistributedNotification::member,
                                            &State::received, &state_->self);
    if (matched < 0) distributedNotificationsLogger.info("Cannot hear distributed notifications");
    state_->loop->start();
}

DistributedNotifications::~DistributedNotifications()
{
    // Stops the bus thread first: no handler runs after this.
    state_->loop.reset();
    std::lock_guard lock(state_->mutex);
    state_->observers.clear();
}

bool DistributedNotifications::connected() const { return state_->loop && !state_->loop->broken(); }

bool DistributedNotifications::post(std::string_view name, std::string_view object)
{
    if (!connected()) return false;
    state_->loop->post([name = std::string(name), object = std::string(object)](sd_bus* bus) {
        const int sent = sd_bus_emit_signal(bus, DistributedNotification::path, DistributedNotification::interface,
                                            DistributedNotification::member, "sv", name.c_str(), "s", object.c_str());
        if (sent < 0) distributedNotificationsLogger.info("Cannot send the distributed notification " + name);
    });
    return true;
}

DistributedNotifications::Token DistributedNotifications::observe(std::string name, Callback callback)
{
    std::lock_guard lock(state_->mutex);
    const Token token = ++state_->lastToken;
    state_->observers.emplace(token, std::make_pair(std::move(name), std::move(callback)));
    return token;
}

void DistributedNotifications::remove(Token token)
{
    std::lock_guard lock(state_->mutex);
    state_->observers.erase(token);
}

std::size_t DistributedNotifications::observers() const
{
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

}  // namespace Platform
