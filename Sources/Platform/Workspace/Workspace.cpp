#include "Platform/Workspace/Workspace.hpp"

#include "Platform/Foundation/LinuxApplicationIds.hpp"

#include <glib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

namespace {

struct KeyFileRelease {
    void operator()(GKeyFile* keys) const { g_key_file_free(keys); }
};

// A text GLib hands over.
class OwnedText {
public:
    explicit OwnedText(gchar* text) : text_(text) {}
    ~OwnedText() { g_free(text_); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    explicit operator bool() const { return text_ != nullptr; }
    const char* get() const { return text_; }

private:
    gchar* text_;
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

std::optional<DesktopApplication> Workspace::desktopEntry(std::string_view id) {
    if (!isEntryId(id)) return std::nullopt;
    for (const auto& [desktopId, identifier] : LinuxApplicationIds::table)
        if (identifier == id && desktopId != id)
            if (auto entry = findDesktopEntry(std::string(desktopId))) return entry;
    return findDesktopEntry(std::string(id));
}

std::optional<DesktopApplication> Workspace::findDesktopEntry(const std::string& id) {
    if (!isEntryId(id)) return std::nullopt;
    // The first "applications/<id>.desktop" of the data folders, the user's before the system's, read
    // with GLib's key-file reader. (GIO's application lookup would start folder monitors and its
    // virtual file system on threads of their own for a single read.)
    std::vector<std::string> folders{g_get_user_data_dir()};
    for (const gchar* const* dirs = g_get_system_data_dirs(); dirs && *dirs; ++dirs) folders.emplace_back(*dirs);
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::filesystem::path file = std::filesystem::path(folder) / "applications" / (id + ".desktop");
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        std::unique_ptr<GKeyFile, KeyFileRelease> keys(g_key_file_new());
        if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) continue;
        if (!g_key_file_has_group(keys.get(), G_KEY_FILE_DESKTOP_GROUP)) continue;
        DesktopApplication entry{.id = id, .name = {}, .icon = {}};
        if (OwnedText name{g_key_file_get_locale_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME,
                                                      nullptr, nullptr)})
            entry.name = name.get();
        if (OwnedText icon{
                g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON, nullptr)})
            entry.icon = icon.get();
        return entry;
    }
    return std::nullopt;
}

}  // namespace Platform
