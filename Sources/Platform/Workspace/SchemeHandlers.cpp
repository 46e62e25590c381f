// Which URL schemes the desktop has an application for, through GIO's associations (the default
// of "x-scheme-handler/<scheme>" in mimeapps.list, else the mimeinfo.cache entries).
#include "Platform/Workspace/Workspace.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace Platform {

namespace {

struct ObjectRelease {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

}  // namespace

bool Workspace::hasSchemeHandler(std::string_view scheme) {
    // RFC 3986: a letter, then letters, digits, "+", "-" and ".".
    if (scheme.empty()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) return false;
    }
    const std::string text(scheme);
    std::unique_ptr<GAppInfo, ObjectRelease> handler(g_app_info_get_default_for_uri_scheme(text.c_str()));
    return handler != nullptr;
}

}  // namespace Platform
