// The screen-lock decision from the login session's dictionary.

#include "Capture/Collector/ScreenSession.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Capture::ScreenSession;
using Platform::SessionDictionary;
namespace Key = Platform::SessionKey;

using Entries = std::map<std::string, Platform::SessionValue, std::less<>>;

// On the console, login done, not locked.
Entries unlocked() {
    return {{std::string(Key::onConsole), true}, {std::string(Key::loginDone), true}, {std::string(Key::screenIsLocked), false}};
}
Entries with(Entries entries, std::string_view key, Platform::SessionValue value) {
    entries.insert_or_assign(std::string(key), std::move(value));
    return entries;
}
Entries without(Entries entries, std::string_view key) {
    entries.erase(std::string(key));
    return entries;
}

TEST(ScreenSession, DecidesLockedFromTheDictionary) {
    struct Case {
        std::string name;
        SessionDictionary dictionary;
        bool locked;
    };
    const std::vector<Case> cases = {
        {"no dictionary", std::nullopt, true},
        {"an empty dictionary", Entries{}, true},
        {"screen locked", with(unlocked(), Key::screenIsLocked, true), true},
        {"on console missing", without(unlocked(), Key::onConsole), true},
        {"on console not a bool", with(unlocked(), Key::onConsole, std::int64_t{1}), true},
        {"on console false", with(unlocked(), Key::onConsole, false), true},
        {"login done missing", without(unlocked(), Key::loginDone), true},
        {"login done not a bool", with(unlocked(), Key::loginDone, std::string("yes")), true},
        {"login done false", with(unlocked(), Key::loginDone, false), true},
        {"on console, login done, not locked", unlocked(), false},
        {"lock flag missing", without(unlocked(), Key::screenIsLocked), false},
        {"lock flag not a bool", with(unlocked(), Key::screenIsLocked, std::int64_t{1}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenSession::isLocked(c.dictionary), c.locked) << c.name;
}

TEST(ScreenSession, TheReaderReadsTheSessionOnEveryCall) {
    auto session = std::make_shared<Platform::ScriptedSession>();
    const auto locked = ScreenSession::reader(session);
    EXPECT_TRUE(locked());
    session->setDictionary(unlocked());
    EXPECT_FALSE(locked());
    session->setDictionary(with(unlocked(), Key::screenIsLocked, true));
    EXPECT_TRUE(locked());
}

}  // namespace
