#include "Platform/Accessibility/AtspiCore.hpp"

#include "Platform/Accessibility/AtspiVocabulary.hpp"

namespace Platform {

std::optional<AccessibilityElement> AtspiAccessibility::Core::application(std::int32_t pid, double timeout) {
    if (!bus_ || pid <= 0) return std::nullopt;
    // Owners leave these tables when they leave the bus, so a known one is still registered.
    for (const auto& [owner, known] : pids_)
        if (known == pid) return AccessibilityElement(owner, rootPath);
    Pending listing = send(registryName, rootPath, accessibleInterface, "GetChildren", timeout);
    Message reply = collect(listing);
    DBusMessageIter iter;
    if (!firstArgument(reply.get(), iter)) return std::nullopt;
    const std::vector<Reference> applications = referencesAt(iter);

    std::vector<std::pair<const Reference*, Pending>> lookups;
    for (const Reference& application : applications) {
        if (auto known = pids_.find(application.owner); known != pids_.end()) {
            if (known->second == pid) return AccessibilityElement(application.owner, application.path);
            continue;
        }
        const char* owner = application.owner.c_str();
        lookups.emplace_back(&application,
                             send("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", timeout, [owner](DBusMessageIter& args) {
                                      dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &owner);
                                  }));
    }
    std::optional<AccessibilityElement> found;
    for (auto& [application, pending] : lookups) {
        Message answer = collect(pending);
        if (auto number = numberIn(answer.get())) {
            pids_[application->owner] = static_cast<std::int32_t>(*number);
            if (static_cast<std::int32_t>(*number) == pid && !found)
                found = AccessibilityElement(application->owner, application->path);
        }
    }
    if (!lookups.empty()) publishMarks();
    return found;
}

std::vector<AtspiAccessibility::Core::Registered> AtspiAccessibility::Core::registered(double timeout) {
    if (!bus_) return {};
    const auto owners = refreshApplications(timeout);
    if (!owners) return {};
    std::vector<Registered> result;
    for (const std::string& owner : *owners)
        if (auto pid = pids_.find(owner); pid != pids_.end()) result.push_back({pid->second, names_[owner]});
    return result;
}

std::optional<std::vector<std::string>> AtspiAccessibility::Core::refreshApplications(double timeout) {
    {
        std::lock_guard lock(publishedMutex_);
        refreshed_ = std::chrono::steady_clock::now();
        refreshQueued_ = false;
    }
    if (!bus_) {
        listed_ = true;
        publish();
        return std::nullopt;
    }
    Pending listing = send(registryName, rootPath, accessibleInterface, "GetChildren", timeout);
    Message reply = collect(listing);
    DBusMessageIter iter;
    if (!firstArgument(reply.get(), iter)) return std::nullopt;
    std::vector<std::string> owners;
    for (Reference& application : referencesAt(iter)) owners.push_back(std::move(application.owner));
    describe(owners, timeout);
    std::vector<std::string> newcomers;
    if (listed_)
        for (const std::string& owner : owners)
            if (!registeredOwners_.contains(owner)) newcomers.push_back(owner);
    registeredOwners_ = std::unordered_set<std::string>(owners.begin(), owners.end());
    for (const std::string& owner : owners) joined_.erase(owner);
    listed_ = true;
    publish();
    // An application may activate its window before it has heard of this layer's listeners, so
    // that no event tells: while no window is known to be active, a newcomer's windows' states do.
    for (const std::string& owner : newcomers) {
        if (active_) break;
        activeWindows_.erase(owner);
        if (auto window = activeWindow(owner, timeout); window && !active_) {
            active_ = Reference{owner, *window};
            activeKnown_ = true;
            learnWindow(owner, *window);
            scheduleAnnouncement();
        }
    }
    return owners;
}

void AtspiAccessibility::Core::scheduleRefresh(int attempt) {
    if (refreshScheduled_ || !context_) return;
    refreshScheduled_ = true;
    struct Retry {
        Core* core;
        int attempt;
    };
    GSource* source = g_timeout_source_new(attempt == 0 ? 300 : 1000);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            const auto* retry = static_cast<Retry*>(data);
            Core* core = retry->core;
            core->refreshScheduled_ = false;
            core->refreshApplications(core->parameters_.defaultTimeout);
            if (core->joined_.empty()) return G_SOURCE_REMOVE;
            if (retry->attempt >= 4) core->joined_.clear();
            else core->scheduleRefresh(retry->attempt + 1);
            return G_SOURCE_REMOVE;
        },
        new Retry{this, attempt}, [](gpointer data) { delete static_cast<Retry*>(data); });
    g_source_attach(source, context_);
    g_source_unref(source);
}

void AtspiAccessibility::Core::publish() {
    KnownDesktop desktop;
    desktop.settled = !bus_ || (activeKnown_ && listed_);
    const auto registeredOf = [&](const std::string& owner) -> std::optional<Registered> {
        if (auto pid = pids_.find(owner); pid != pids_.end()) return Registered{pid->second, names_[owner]};
        return std::nullopt;
    };
    if (active_) desktop.active = registeredOf(active_->owner);
    std::unordered_set<std::string> owners = registeredOwners_;
    if (active_) owners.insert(active_->owner);
    for (const std::string& owner : owners)
        if (auto application = registeredOf(owner)) desktop.applications.push_back(std::move(*application));
    std::sort(desktop.applications.begin(), desktop.applications.end(),
              [](const Registered& a, const Registered& b) { return a.pid < b.pid; });
    std::lock_guard lock(publishedMutex_);
    published_ = std::move(desktop);
}

std::optional<AtspiAccessibility::Core::Registered> AtspiAccessibility::Core::active(double timeout) {
    if (!bus_) return std::nullopt;
    if (!activeKnown_) scanForActive(timeout);
    if (!active_) {
        publish();
        return std::nullopt;
    }
    const std::vector<std::string> owners{active_->owner};
    describe(owners, timeout);
    publish();
    if (auto pid = pids_.find(active_->owner); pid != pids_.end()) return Registered{pid->second, names_[active_->owner]};
    return std::nullopt;
}

void AtspiAccessibility::Core::onEvent(AtspiEvent* event, void* data) {
    auto* core = static_cast<Core*>(data);
    if (event && event->type && event->source && event->source->parent.app && event->source->parent.app->bus_name &&
        event->source->parent.path) {
        const std::string owner = event->source->parent.app->bus_name;
        const std::string path = event->source->parent.path;
        const std::string_view type = event->type;
        bool proved = false;  // the application is newly known to tell of renames
        const auto forget = [&](std::unordered_map<std::string, std::string>& table) {
            if (auto entry = table.find(owner); entry != table.end() && entry->second == path) table.erase(entry);
        };
        if (type == "window:activate") {
            // What had the focus before may have changed while the window was inactive: asked
            // again when next wanted, unless a focus event tells first.
            if (auto focused = core->focusedElements_.find(owner);
                focused != core->focusedElements_.end() && !core->recentFocus_.contains(owner))
                core->focusedElements_.erase(focused);
            core->recentFocus_.clear();
            core->activeWindows_[owner] = path;
            core->learnWindow(owner, path);
            core->active_ = Reference{owner, path};
            core->activeKnown_ = true;
            core->scheduleAnnouncement();
        } else if (type == "window:deactivate") {
            forget(core->activeWindows_);
            if (core->active_ && core->active_->owner == owner && core->active_->path == path) {
                core->active_.reset();
                core->activeKnown_ = true;
                core->scheduleAnnouncement();
            }
        } else if (type.starts_with("object:state-changed:focused")) {
            if (event->detail1) {
                core->focusedElements_[owner] = path;
                core->recentFocus_.insert(owner);
            } else {
                forget(core->focusedElements_);
            }
        } else if (type == "object:property-change:accessible-name") {
            // A window renamed proves that the application tells of renames; an element not yet
            // known as a window may turn out to be one.
            const auto windowsOfOwner = core->topLevels_.find(owner);
            const auto activeOfOwner = core->activeWindows_.find(owner);
            if ((windowsOfOwner != core->topLevels_.end() && windowsOfOwner->second.contains(path)) ||
                (activeOfOwner != core->activeWindows_.end() && activeOfOwner->second == path)) {
                proved = core->tellsRenames_.insert(owner).second;
            } else if (!core->tellsRenames_.contains(owner)) {
                auto& renamed = core->renamed_[owner];
                if (renamed.size() >= 256) renamed.clear();
                renamed.insert(path);
            }
        }
        const bool desktop = type == "window:activate" || type == "window:deactivate";
        core->changed(owner, true, desktop, false, proved, true);
    }
    if (event) g_boxed_free(ATSPI_TYPE_EVENT, event);
}

namespace {
// The kinds of event the library's listener hears (AtspiAccessibility.cpp).
bool keepsTheDesktop(std::string_view type) {
    return type == "window:activate" || type == "window:deactivate" || type.starts_with("object:state-changed:focused") ||
           type == "object:property-change:accessible-name";
}
}  // namespace

void AtspiAccessibility::Core::contentEvent(const std::string& owner, const std::string& path, std::string_view type) {
    if (keepsTheDesktop(type)) return;  // the library's listener counts it
    // What no read met cannot have changed what reads found: an element reaches a read only through
    // its parent's children, whose change the parent tells. And an element that was not showing when
    // last read is left out of every read until it shows, which its showing state tells. (A search
    // of a toolkit's window creates and drops elements of its own, and may make it tell again of
    // states of elements no read met.)
    const std::string key = owner + "\n" + path;
    const bool unseen = !read_.contains(key) ||
                        (!type.starts_with("object:state-changed:showing") && hidden_.contains(key));
    // Telling of its elements' bounds proves that the application tells of what moves on its screen
    // without a change of its content (a scroll, a reflow): a browser's page moves with no event at
    // all.
    const bool bounds = type.starts_with("object:bounds-changed");
    changed(owner, false, false, bounds, false, !unseen);
}

void AtspiAccessibility::Core::changed(const std::string& owner, bool identity, bool desktop, bool content,
                                      bool proved, bool touched) {
    ++changes_;
    if (touched) touchedAt_[owner] = changes_;
    if (identity) changedAt_[owner] = changes_;
    if (desktop) desktopChanged_ = changes_;
    if ((content && tellsContent_.insert(owner).second) || proved) {
        publishMarks();
        return;
    }
    // Which applications are answered for is unchanged: only this one's marks move.
    const auto pid = pids_.find(owner);
    {
        std::lock_guard lock(publishedMutex_);
        markedDesktop_ = desktopChanged_;
        // A process is answered for only while this is its one connection.
        const auto mark = pid != pids_.end() ? marks_.find(pid->second) : marks_.end();
        if (mark != marks_.end()) {
            if (identity) mark->second.identity = changes_;
            if (touched) mark->second.content = changes_;
        }
    }
    if (identity || desktop) changeListeners.call();
}

void AtspiAccessibility::Core::desktopChanged(bool forgetting) {
    desktopChanged_ = ++changes_;
    if (forgetting) {
        tellsRenames_.clear();
        renamed_.clear();
        tellsContent_.clear();
        subscribed_ = false;
    }
    publishMarks();
}

void AtspiAccessibility::Core::provedByToolkit(const std::string& owner) {
    if (!subscribed_) return;
    renamed_.erase(owner);
    const bool renames = tellsRenames_.insert(owner).second;
    const bool content = tellsContent_.insert(owner).second;
    if (renames || content) publishMarks();
}

void AtspiAccessibility::Core::learnWindow(const std::string& owner, const std::string& path) {
    topLevels_[owner].insert(path);
    if (auto renamed = renamed_.find(owner); renamed != renamed_.end() && renamed->second.contains(path)) {
        renamed_.erase(renamed);
        tellsRenames_.insert(owner);
        publishMarks();
    }
}

void AtspiAccessibility::Core::publishMarks() {
    // A process with two connections to the bus is answered for by neither: a read may go to either.
    std::unordered_map<std::int32_t, int> connections;
    for (const auto& [owner, pid] : pids_) ++connections[pid];
    const auto countAt = [](const std::unordered_map<std::string, std::uint64_t>& table, const std::string& owner) {
        const auto at = table.find(owner);
        return at != table.end() ? at->second : std::uint64_t{0};
    };
    std::unordered_map<std::int32_t, Marks> marks;
    for (const std::string& owner : tellsRenames_) {
        const auto pid = pids_.find(owner);
        if (pid == pids_.end() || connections[pid->second] > 1) continue;
        Marks& mark = marks[pid->second];
        mark.identity = countAt(changedAt_, owner);
        mark.content = countAt(touchedAt_, owner);
        mark.bounds = tellsContent_.contains(owner);
    }
    {
        std::lock_guard lock(publishedMutex_);
        marks_ = std::move(marks);
        markedDesktop_ = desktopChanged_;
    }
    changeListeners.call();
}

// The application's top-level windows: all children of its root, whatever their role (a Qt window
// without a window class presents itself as a panel). They are remembered, so that reads present
// them as windows.
std::vector<Reference> AtspiAccessibility::Core::windows(const std::string& owner, double timeout) {
    Pending listing = send(owner, rootPath, accessibleInterface, "GetChildren", timeout);
    Message reply = collect(listing);
    DBusMessageIter iter;
    if (!firstArgument(reply.get(), iter)) return {};
    std::vector<Reference> children = referencesAt(iter);
    auto& known = topLevels_[owner];
    if (known.size() > 4096) known.clear();
    for (const Reference& child : children) learnWindow(owner, child.path);
    return children;
}

// The application's active window: kept from activation events, or looked up from the windows'
// states when no event has told yet.
std::optional<std::string> AtspiAccessibility::Core::activeWindow(const std::string& owner, double timeout) {
    if (auto known = activeWindows_.find(owner); known != activeWindows_.end()) return known->second;
    const std::vector<Reference> candidates = windows(owner, timeout);
    std::vector<Pending> states;
    for (const Reference& window : candidates) states.push_back(send(window.owner, window.path, accessibleInterface, "GetState", timeout));
    std::optional<std::string> active;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Message answer = collect(states[i]);
        if (answer && !active && AtspiVocabulary::has(statesIn(answer.get()), ATSPI_STATE_ACTIVE))
            active = candidates[i].path;
    }
    if (active) activeWindows_[owner] = *active;
    return active;
}

// The process identifiers and names of `owners` that are not known yet, asked for together.
void AtspiAccessibility::Core::describe(const std::vector<std::string>& owners, double timeout) {
    std::vector<std::pair<std::string, Pending>> pidLookups, nameLookups;
    for (const std::string& owner : owners) {
        if (!pids_.contains(owner)) {
            const char* name = owner.c_str();
            pidLookups.emplace_back(owner, send("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "GetConnectionUnixProcessID", timeout, [name](DBusMessageIter& args) {
                                                    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &name);
                                                }));
        }
        if (!names_.contains(owner))
            nameLookups.emplace_back(owner, property(owner, rootPath, accessibleInterface, "Name", timeout));
    }
    for (auto& [owner, pending] : pidLookups) {
        Message answer = collect(pending);
        if (auto number = numberIn(answer.get())) pids_[owner] = static_cast<std::int32_t>(*number);
    }
    if (!pidLookups.empty()) publishMarks();
    for (auto& [owner, pending] : nameLookups) {
        Message answer = collect(pending);
        if (auto name = textIn(answer.get())) names_[owner] = std::move(*name);
    }
}

// The one scan for the active window: every application's windows and their states, asked for together.
void AtspiAccessibility::Core::scanForActive(double timeout) {
    Pending listing = send(registryName, rootPath, accessibleInterface, "GetChildren", timeout);
    Message reply = collect(listing);
    DBusMessageIter iter;
    if (!firstArgument(reply.get(), iter)) return;
    const std::vector<Reference> applications = referencesAt(iter);
    std::vector<Pending> listings;
    for (const Reference& application : applications)
        listings.push_back(send(application.owner, rootPath, accessibleInterface, "GetChildren", timeout));
    std::vector<Reference> candidates;
    for (Pending& pending : listings) {
        Message answer = collect(pending);
        DBusMessageIter children;
        if (firstArgument(answer.get(), children))
            for (Reference& window : referencesAt(children)) candidates.push_back(std::move(window));
    }
    std::vector<Pending> states;
    for (const Reference& window : candidates)
        states.push_back(send(window.owner, window.path, accessibleInterface, "GetState", timeout));
    std::optional<Reference> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Message answer = collect(states[i]);
        if (answer && !found && AtspiVocabulary::has(statesIn(answer.get()), ATSPI_STATE_ACTIVE)) found = candidates[i];
    }
    // An activation event that came in during the scan is newer than what the scan saw.
    if (activeKnown_) return;
    if (found) {
        activeWindows_[found->owner] = found->path;
        learnWindow(found->owner, found->path);
    }
    active_ = std::move(found);
    activeKnown_ = true;
    announced_ = active_ ? std::optional<std::string>(active_->owner) : std::nullopt;
}

// Observers hear of a change of the active application after the event's dispatch, once.
void AtspiAccessibility::Core::scheduleAnnouncement() {
    if (announcing_) return;
    announcing_ = true;
    post([this] {
        announcing_ = false;
        announceActive();
    });
}

void AtspiAccessibility::Core::announceActive() {
    const std::optional<std::string> owner = active_ ? std::optional<std::string>(active_->owner) : std::nullopt;
    if (owner == announced_) return;
    std::optional<Registered> application;
    if (owner) {
        const std::vector<std::string> owners{*owner};
        describe(owners, parameters_.defaultTimeout);
        if (auto pid = pids_.find(*owner); pid != pids_.end()) {
            application = Registered{pid->second, names_[*owner]};
        } else if (announceRetries_ < 20) {
            // The bus did not tell the process in time (a busy desktop): asked again shortly, and
            // announced once it is known, rather than announcing no application.
            ++announceRetries_;
            GSource* source = g_timeout_source_new(250);
            g_source_set_callback(
                source,
                [](gpointer data) -> gboolean {
                    static_cast<Core*>(data)->announceActive();
                    return G_SOURCE_REMOVE;
                },
                this, nullptr);
            g_source_attach(source, context_);
            g_source_unref(source);
            return;
        }
    }
    announceRetries_ = 0;
    announced_ = owner;
    publish();
    // A copy: an observer may remove itself or another.
    const auto observers = activeObservers_;
    for (const auto& [id, observer] : observers) observer(application);
}

void AtspiAccessibility::Core::left(const std::string& owner) {
    std::optional<Registered> application;
    if (auto pid = pids_.find(owner); pid != pids_.end()) application = Registered{pid->second, names_[owner]};
    pids_.erase(owner);
    names_.erase(owner);
    toolkits_.erase(owner);
    listsViewports_.erase(owner);
    toldByToolkit_.erase(owner);
    activeWindows_.erase(owner);
    focusedElements_.erase(owner);
    topLevels_.erase(owner);
    const std::string prefix = owner + "\n";
    std::erase_if(known_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    std::erase_if(hidden_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    std::erase_if(inPages_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    std::erase_if(pageBounds_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    std::erase_if(read_, [&](const auto& entry) { return entry.starts_with(prefix); });
    std::erase_if(textRuns_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    pages_.erase(owner);
    changedAt_.erase(owner);
    touchedAt_.erase(owner);
    tellsContent_.erase(owner);
    tellsRenames_.erase(owner);
    renamed_.erase(owner);
    desktopChanged(false);
    registeredOwners_.erase(owner);
    joined_.erase(owner);
    if (active_ && active_->owner == owner) {
        active_.reset();
        announceActive();
    } else {
        publish();
    }
    if (application) {
        const auto observers = leftObservers_;
        for (const auto& [id, observer] : observers) observer(*application);
    }
}

DBusHandlerResult AtspiAccessibility::Core::onBusMessage(DBusConnection*, DBusMessage* message, void* data) {
    if (!dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged"))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before, DBUS_TYPE_STRING,
                              &after, DBUS_TYPE_INVALID) &&
        name && std::string_view(name) == registryName && before && before[0] != '\0') {
        // The registry went away, and with it the subscriptions to the applications' events.
        auto* core = static_cast<Core*>(data);
        core->post([core] { core->desktopChanged(true); });
    } else if (name && name[0] == ':' && before && after) {
        auto* core = static_cast<Core*>(data);
        if (after[0] == '\0') {
            core->post([core, owner = std::string(name)] { core->left(owner); });
        } else if (before[0] == '\0') {
            // A connection joined: perhaps an application about to register.
            core->post([core, owner = std::string(name)] {
                if (core->joined_.size() < 256) core->joined_.insert(owner);
                core->scheduleRefresh(0);
            });
        }
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// The focused element of the application's active window, asked of the application (for focus
// that no event has told of: before this layer started, or since the window was last activated).
std::optional<std::string> AtspiAccessibility::Core::lookUpFocus(const std::string& owner, double timeout) {
    const auto window = activeWindow(owner, timeout);
    if (!window) return std::nullopt;
    Pending pending = matching(owner, *window, {ATSPI_STATE_FOCUSED}, std::nullopt, 1, timeout);
    Message reply = collect(pending);
    DBusMessageIter iter;
    if (!firstArgument(reply.get(), iter)) return std::nullopt;
    for (Reference& found : referencesAt(iter)) {
        if (found.owner != owner) continue;
        focusedElements_[owner] = found.path;
        return found.path;
    }
    return std::nullopt;
}

}  // namespace Platform
