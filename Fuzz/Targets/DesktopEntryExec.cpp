// Desktop entries on any bytes: the main group of an entry's text and the arguments of its Exec
// value are read without failing, and the arguments split from an Exec value make an Exec value
// that splits back to them. The bytes, split at NUL bytes, are also an argument list: one that an
// entry can carry is written into an application entry whose Exec splits back to exactly that list;
// one that it cannot carry is refused with DesktopEntryError alone.
#include "FuzzSupport.hpp"

#include "Platform/Desktop/DesktopEntry.hpp"
#include "Platform/Foundation/Text.hpp"

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

bool carried(const Arguments& arguments) {
    for (const std::string& argument : arguments) {
        if (argument.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) return false;
        if (!Platform::Text::isValidUtf8(argument)) return false;
    }
    return true;
}

void checkRead(std::string_view text) {
    const auto keys = Platform::DesktopEntry::mainGroup(text);
    for (const auto& [key, value] : keys) {
        Fuzz::check(key.find('\n') == std::string::npos && value.find('\n') == std::string::npos,
                    "a key and its value lie on one line");
    }
    const auto exec = keys.find("Exec");
    const std::optional<Arguments> arguments =
        Platform::DesktopEntry::splitExec(exec == keys.end() ? text : std::string_view(exec->second));
    if (!arguments || arguments->empty() || !carried(*arguments)) return;
    const std::string rewritten = Platform::DesktopEntry::execValue(*arguments);
    Fuzz::check(Platform::DesktopEntry::splitExec(rewritten) == arguments, "split arguments written again split back");
}

void checkWritten(std::string_view text) {
    Arguments arguments;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\0', start);
        arguments.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::string entry;
    try {
        entry = Platform::DesktopEntry::application("Fuzz", arguments);
    } catch (const Platform::DesktopEntryError&) {
        Fuzz::check(!carried(arguments), "an argument list an entry can carry is written");
        return;
    }
    Fuzz::check(carried(arguments), "an argument list an entry cannot carry is refused");
    const auto keys = Platform::DesktopEntry::mainGroup(entry);
    const auto exec = keys.find("Exec");
    Fuzz::check(exec != keys.end() && keys.size() == 3, "the written entry holds Type, Name and Exec");
    Fuzz::check(Platform::DesktopEntry::splitExec(exec->second) == arguments, "the written Exec splits back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = Fuzz::text(data, size);
    checkRead(text);
    checkWritten(text);
    return 0;
}
