#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The user's base folders after the XDG base-directory rules. Each comes from its variable when
// that holds an absolute path; an unset, empty or relative value falls back to the default below
// the home folder. The home folder is HOME when that is absolute, else the home of the user's
// password entry. Everything is read through a Source, so that tests never touch the process's
// environment. Folders are only named here, never made.
class Paths {
public:
    struct Source {
        // The value of an environment variable; absent when unset.
        std::function<std::optional<std::string>(std::string_view name)> variable;
        // The home folder of the user's password entry; absent when there is none.
        std::function<std::optional<std::string>()> passwordHome;
    };

    // This process's environment and the password entry of its real user.
    static Source processSource();

    explicit Paths(Source source = processSource());

    // Fail with SystemError (ENOENT) when neither HOME nor the password entry names an absolute
    // folder and the variable does not either.
    std::filesystem::path home() const;
    std::filesystem::path stateHome() const;   // XDG_STATE_HOME, else ~/.local/state
    std::filesystem::path configHome() const;  // XDG_CONFIG_HOME, else ~/.config
    std::filesystem::path dataHome() const;    // XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path cacheHome() const;   // XDG_CACHE_HOME, else ~/.cache

private:
    std::filesystem::path baseFolder(std::string_view variable, std::string_view belowHome) const;

    Source source_;
};

}  // namespace Platform
