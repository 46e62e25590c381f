#pragma once

#include "Platform/Foundation/Paths.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// Whether the application opens when the user logs in: the system's record, which the application
// asks to change and reads back, and never keeps a copy of.
class LoginItem {
public:
    // The numbers that status() answers.
    static constexpr std::int64_t notRegistered = 0;
    static constexpr std::int64_t enabled = 1;
    static constexpr std::int64_t requiresApproval = 2;
    static constexpr std::int64_t notFound = 3;

    virtual ~LoginItem() = default;

    // Asks for the application to open at login. Fails with the layer's own error.
    virtual void registerItem() = 0;
    // Asks for the application not to open at login. Fails with the layer's own error.
    virtual void unregisterItem() = 0;
    // The current status, read afresh: one of the numbers above, or another a layer may report.
    virtual std::int64_t status() const = 0;
};

// A login item that answers from its fields (for tests).
class ScriptedLoginItem final : public LoginItem {
public:
    // Each request is recorded (true: register), then fails with the matching failure when one is
    // set, leaving the status as it is; otherwise it sets the status to the matching value.
    void registerItem() override;
    void unregisterItem() override;
    std::int64_t status() const override { return currentStatus; }

    std::int64_t currentStatus = notRegistered;
    std::int64_t statusAfterRegister = enabled;
    std::int64_t statusAfterUnregister = notRegistered;
    std::exception_ptr registerFailure;
    std::exception_ptr unregisterFailure;
    std::vector<bool> requests;
};

// A login item as an XDG autostart entry: the file `fileName` in the autostart folder, an
// application entry named `name` whose Exec line starts `executable` with `arguments`, quoted by
// the desktop entry rules.
//
// - registerItem writes the entry whole (the folder made, each missing part with mode 0700; the
//   file replaced through a new one renamed over it). An executable or argument that no Exec line
//   carries unchanged (a line break in it) fails with DesktopEntryError before anything is written;
//   a folder or file that cannot be written fails with SystemError. An entry already there, whoever
//   wrote it, is replaced.
// - status is `enabled` when the file can be read, its main group's Exec starts `executable` and it
//   does not hold Hidden=true; otherwise `notRegistered`. It is never `requiresApproval`.
// - unregisterItem removes the file only while status is `enabled`: another program's entry of the
//   same name, and a hidden one (which may be masking an entry of the system's), stay as they are.
//   A file that cannot be removed fails with SystemError.
class XdgAutostartLoginItem final : public LoginItem {
public:
    struct Parameters {
        std::filesystem::path folder;
        std::string fileName;
        std::string name;
        std::filesystem::path executable;
        std::vector<std::string> arguments{};
    };

    explicit XdgAutostartLoginItem(Parameters parameters);

    // The application's own: "tolvi.desktop", named "Tolvi", in "autostart" below the configuration
    // folder, starting this process's executable. Fails with SystemError when there is no home
    // folder or the executable cannot be read.
    static XdgAutostartLoginItem standard(const Paths& paths = Paths());

    std::filesystem::path file() const { return p_.folder / p_.fileName; }

    void registerItem() override;
    void unregisterItem() override;
    std::int64_t status() const override;

private:
    Parameters p_;
};

}  // namespace Platform
