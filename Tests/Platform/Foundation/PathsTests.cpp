#include "Platform/Foundation/Paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for the life of the value.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace

TEST(Paths, DataHomeFollowsTheXdgVariableOnlyWhenAbsolute) {
    struct Row {
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    const Row rows[] = {
        {"/data/share", "/home/ana", "/data/share"},
        {"relative/share", "/home/ana", "/home/ana/.local/share"},
        {"", "/home/ana", "/home/ana/.local/share"},
        {nullptr, "/home/ana", "/home/ana/.local/share"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dataHome ? row.dataHome : "(unset)");
        ScopedVariable dataHome("XDG_DATA_HOME", row.dataHome);
        ScopedVariable home("HOME", row.home);
        EXPECT_EQ(Platform::Paths::dataHome(), std::filesystem::path(row.expected));
    }
    // Without a usable HOME the account's home folder is taken.
    ScopedVariable dataHome("XDG_DATA_HOME", nullptr);
    ScopedVariable home("HOME", "relative");
    const auto fromAccount = Platform::Paths::dataHome();
    ASSERT_TRUE(fromAccount);
    EXPECT_TRUE(fromAccount->is_absolute());
    EXPECT_EQ(fromAccount->filename(), "share");
}
