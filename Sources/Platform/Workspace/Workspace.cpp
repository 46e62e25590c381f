#include "Platform/Workspace/Workspace.hpp"

#include "Platform/Foundation/LinuxApplicationIds.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>
#include <string>

namespace Platform {

namespace {

// Takes ownership of a GObject reference.
struct ObjectRelease {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

}  // namespace

bool Workspace::isEntryId(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (char c : id) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '.' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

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

std::optional<DesktopApplication> Workspace::desktopEntry(std::string_view id) {
    if (!isEntryId(id)) return std::nullopt;
    for (const auto& [desktopId, identifier] : LinuxApplicationIds::table)
        if (identifier == id && desktopId != id)
            if (auto entry = findDesktopEntry(std::string(desktopId))) return entry;
    return findDesktopEntry(std::string(id));
}

std::optional<DesktopApplication> Workspace::findDesktopEntry(const std::string& id) {
    if (!isEntryId(id)) return std::nullopt;
    const std::string file = id + ".desktop";
    std::unique_ptr<GDesktopAppInfo, ObjectRelease> info(g_desktop_app_info_new(file.c_str()));
    if (!info) return std::nullopt;
    DesktopApplication entry{.id = id, .name = {}, .icon = {}};
    if (const char* name = g_app_info_get_name(G_APP_INFO(info.get()))) entry.name = name;
    if (GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()))) {
        if (G_IS_THEMED_ICON(icon)) {
            const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            if (names && names[0]) entry.icon = names[0];
        } else if (G_IS_FILE_ICON(icon)) {
            if (char* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
                entry.icon = path;
                g_free(path);
            }
        }
    }
    return entry;
}

}  // namespace Platform
