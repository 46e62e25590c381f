#include "Platform/Desktop/LoginItem.hpp"

#include "Platform/Desktop/DesktopEntry.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Process/ChildProcess.hpp"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace Platform {

void ScriptedLoginItem::registerItem() {
    requests.push_back(true);
    if (registerFailure) std::rethrow_exception(registerFailure);
    currentStatus = statusAfterRegister;
}

void ScriptedLoginItem::unregisterItem() {
    requests.push_back(false);
    if (unregisterFailure) std::rethrow_exception(unregisterFailure);
    currentStatus = statusAfterUnregister;
}

XdgAutostartLoginItem::XdgAutostartLoginItem(Parameters parameters) : p_(std::move(parameters)) {}

XdgAutostartLoginItem XdgAutostartLoginItem::standard(const Paths& paths) {
    return XdgAutostartLoginItem(Parameters{.folder = paths.configHome() / "autostart",
                                            .fileName = "tolvi.desktop",
                                            .name = "Tolvi",
                                            .executable = ownExecutable()});
}

void XdgAutostartLoginItem::registerItem() {
    std::vector<std::string> command{p_.executable.string()};
    command.insert(command.end(), p_.arguments.begin(), p_.arguments.end());
    const std::string text = DesktopEntry::application(p_.name, command);
    PrivateFiles::makeFolder(p_.folder);
    PrivateFiles::replace(file(), text);
}

void XdgAutostartLoginItem::unregisterItem() {
    if (status() != enabled) return;
    if (::unlink(file().c_str()) != 0 && errno != ENOENT) throw SystemError(errno, "unlink " + file().string());
}

std::int64_t XdgAutostartLoginItem::status() const {
    std::ifstream stream(file(), std::ios::binary);
    if (!stream) return notRegistered;
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) return notRegistered;

    const auto keys = DesktopEntry::mainGroup(text.str());
    if (const auto hidden = keys.find("Hidden"); hidden != keys.end() && hidden->second == "true") return notRegistered;
    const auto exec = keys.find("Exec");
    if (exec == keys.end()) return notRegistered;
    const std::optional<std::vector<std::string>> arguments = DesktopEntry::splitExec(exec->second);
    if (!arguments || arguments->empty() || arguments->front() != p_.executable.string()) return notRegistered;
    return enabled;
}

}  // namespace Platform
