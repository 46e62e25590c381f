#include "Platform/Workspace/X11Windows.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

std::uint32_t atom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

// A property request for every window, sent before any answer is read.
std::vector<xcb_get_property_cookie_t> ask(xcb_connection_t* connection, const std::vector<xcb_window_t>& windows,
                                           std::uint32_t property, std::uint32_t type, std::uint32_t words) {
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows)
        cookies.push_back(xcb_get_property(connection, 0, window, property, type, 0, words));
    return cookies;
}

Reply<xcb_get_property_reply_t> answer(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    return reply;
}

std::vector<xcb_window_t> children(xcb_connection_t* connection, xcb_window_t parent) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), &error));
    std::free(error);
    if (!tree) return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

std::optional<std::uint32_t> cardinal(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    return value;
}

std::string text(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

}  // namespace

X11Windows::X11Windows() = default;

X11Windows::~X11Windows() {
    if (connection_) xcb_disconnect(connection_);
}

bool X11Windows::connect() {
    if (tried_) return connection_ != nullptr;
    tried_ = true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return false;
    }
    connection_ = connection;
    root_ = screens.data->root;
    pidAtom_ = atom(connection_, "_NET_WM_PID");
    applicationIdAtom_ = atom(connection_, "_GTK_APPLICATION_ID");
    return true;
}

bool X11Windows::available() {
    std::lock_guard lock(mutex_);
    return connect() && !xcb_connection_has_error(connection_);
}

std::vector<DesktopEntries::WindowClass> X11Windows::windowsOf(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    if (pid <= 0 || !connect() || xcb_connection_has_error(connection_) || pidAtom_ == XCB_ATOM_NONE) return {};

    // The root's children; a child without a process is taken as a window manager's frame, whose
    // children are asked in its place.
    std::vector<xcb_window_t> candidates = children(connection_, root_);
    std::vector<xcb_window_t> owned;
    std::vector<xcb_window_t> frames;
    {
        const auto cookies = ask(connection_, candidates, pidAtom_, XCB_ATOM_CARDINAL, 1);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const auto reply = answer(connection_, cookies[i]);
            const auto owner = cardinal(reply.get());
            if (!owner) frames.push_back(candidates[i]);
            else if (*owner == static_cast<std::uint32_t>(pid)) owned.push_back(candidates[i]);
        }
    }
    if (owned.empty()) {
        std::vector<xcb_window_t> inner;
        for (xcb_window_t frame : frames)
            for (xcb_window_t child : children(connection_, frame)) inner.push_back(child);
        const auto cookies = ask(connection_, inner, pidAtom_, XCB_ATOM_CARDINAL, 1);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            const auto reply = answer(connection_, cookies[i]);
            if (cardinal(reply.get()) == static_cast<std::uint32_t>(pid)) owned.push_back(inner[i]);
        }
    }

    const auto classes = ask(connection_, owned, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    const auto ids = applicationIdAtom_ == XCB_ATOM_NONE
                         ? std::vector<xcb_get_property_cookie_t>{}
                         : ask(connection_, owned, applicationIdAtom_, XCB_GET_PROPERTY_TYPE_ANY, 256);
    std::vector<DesktopEntries::WindowClass> result;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        DesktopEntries::WindowClass window;
        const std::string wmClass = text(answer(connection_, classes[i]).get());
        // "instance\0Class\0"
        const auto zero = wmClass.find('\0');
        window.instance = wmClass.substr(0, zero);
        if (zero != std::string::npos) {
            std::string rest = wmClass.substr(zero + 1);
            if (const auto end = rest.find('\0'); end != std::string::npos) rest.erase(end);
            window.className = rest;
        }
        if (!ids.empty()) window.applicationId = text(answer(connection_, ids[i]).get());
        if (!window.applicationId.empty() || !window.instance.empty() || !window.className.empty())
            result.push_back(std::move(window));
    }
    return result;
}

}  // namespace Platform
