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
        // The working directory against which relative folders are resolved; absent when unknown.
        std::function<std::optional<std::string>()> workingDirectory{};
    };

    // This process's environment and the password entry of its real user. Its working directory
    // is the one the process had at the first call that asked for it, so that a later change of
    // directory moves no folder.
    static Source processSource();

    explicit Paths(Source source = processSource());

    // Fail with SystemError (ENOENT) when neither HOME nor the password entry names an absolute
    // folder and the variable does not either.
    std::filesystem::path home() const;
    std::filesystem::path stateHome() const;   // XDG_STATE_HOME, else ~/.local/state
    std::filesystem::path configHome() const;  // XDG_CONFIG_HOME, else ~/.config
    std::filesystem::path dataHome() const;    // XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path cacheHome() const;   // XDG_CACHE_HOME, else ~/.cache

    // The folder for temporary files: TMPDIR when it holds an absolute path, else /tmp.
    std::filesystem::path temporary() const;

    // The folder named by TOLVI_DATA_DIRECTORY: absent when the variable is unset; set to any value,
    // even an empty one, it names a folder, a relative one (the empty one included) resolved against
    // the working directory, with "." and ".." steps and a trailing slash removed. Fails with
    // SystemError (ENOENT) for a relative value when the working directory is unknown.
    std::optional<std::filesystem::path> dataDirectoryOverride() const;

private:
    std::filesystem::path baseFolder(std::string_view variable, std::string_view belowHome) const;

    Source source_;
};

}  // namespace Platform
