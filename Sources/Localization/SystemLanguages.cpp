#include "Localization/SystemLanguages.hpp"

#include "Localization/Localization.hpp"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Localization {

namespace {

struct SourceState {
    std::mutex mutex;
    SystemLanguageSource source;
    bool used = false;
};

SourceState& sourceState() {
    static SourceState state;
    return state;
}

}  // namespace

std::optional<std::string> processEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> systemLanguageIdentifiers(const EnvironmentReader& read) {
    std::vector<std::string> identifiers;
    if (std::optional<std::string> list = read("LANGUAGE")) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            if (!entry.empty()) identifiers.emplace_back(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = read(name);
        if (value && !value->empty()) {
            identifiers.push_back(std::move(*value));
            break;
        }
    }
    return identifiers;
}

void setSystemLanguageSource(SystemLanguageSource source) {
    SourceState& state = sourceState();
    std::lock_guard lock(state.mutex);
    if (state.used)
        throw std::logic_error("the system language is already fixed for this process; set its source before first use");
    state.source = std::move(source);
}

Language system() {
    static const Language language = [] {
        SystemLanguageSource source;
        {
            SourceState& state = sourceState();
            std::lock_guard lock(state.mutex);
            state.used = true;
            source = state.source;
        }
        std::vector<std::string> identifiers =
            source ? source() : systemLanguageIdentifiers(processEnvironment);
        return Language::preferred(identifiers);
    }();
    return language;
}

}  // namespace Localization
