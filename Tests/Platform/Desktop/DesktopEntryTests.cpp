#include "Platform/Desktop/DesktopEntry.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Platform {
namespace {

using Arguments = std::vector<std::string>;

TEST(DesktopEntryTests, ExecValuesQuoteEveryArgumentAndEscapeForTheFile) {
    struct Case {
        const char* name;
        Arguments arguments;
        std::string value;  // as written in the file
    };
    const std::vector<Case> cases{
        {"plain path", {"/usr/bin/tolvi"}, R"("/usr/bin/tolvi")"},
        {"blank and single quote", {"/opt/My App's/tolvi"}, R"("/opt/My App's/tolvi")"},
        {"double quote", {"/a\"b"}, R"("/a\\"b")"},
        {"dollar", {"/a$b"}, R"("/a\\$b")"},
        {"backquote", {"/a`b"}, R"("/a\\`b")"},
        {"backslash takes four", {"/a\\b"}, R"("/a\\\\b")"},
        {"percent doubled", {"/a%b%U"}, R"("/a%%b%%U")"},
        {"tab", {"/a\tb"}, R"("/a\tb")"},
        {"several arguments", {"/bin/x", "--flag", ""}, R"("/bin/x" "--flag" "")"},
        {"unicode kept", {"/home/ü/记录"}, "\"/home/ü/记录\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntry::execValue(c.arguments), c.value);
        // Read back the way the launchers read it, the value gives the same arguments.
        EXPECT_EQ(DesktopEntry::splitExec(c.value), c.arguments);
    }
    EXPECT_THROW(DesktopEntry::execValue(Arguments{}), std::invalid_argument);
}

TEST(DesktopEntryTests, TextsThatNoEntryCarriesFailBeforeAnythingIsWritten) {
    for (const std::string& text : {std::string("/opt/a\nb"), std::string("/opt/a\rb"), std::string("/opt/a\0b", 8),
                                    std::string("/opt/\xff")}) {
        SCOPED_TRACE(text);
        try {
            DesktopEntry::execValue(Arguments{"/bin/ok", text});
            ADD_FAILURE() << "no error";
        } catch (const DesktopEntryError& error) {
            EXPECT_EQ(error.kind(), DesktopEntryErrorCode::unrepresentableText);
            EXPECT_EQ(error.domain(), "Platform.DesktopEntryError");
        }
        EXPECT_THROW(DesktopEntry::application(text, Arguments{"/bin/ok"}), DesktopEntryError);
    }
}

TEST(DesktopEntryTests, ExecLinesOfOtherWritersSplitAsLaunchersSplitThem) {
    struct Case {
        const char* name;
        std::string value;
        std::optional<Arguments> arguments;
    };
    const std::vector<Case> cases{
        {"field code dropped", "/usr/bin/mail %U", Arguments{"/usr/bin/mail"}},
        {"quoted program", R"("/opt/My App/app" --new)", Arguments{"/opt/My App/app", "--new"}},
        {"escaped blank", R"(app\s--x)", Arguments{"app", "--x"}},
        {"blanks between words", "  a \t b  ", Arguments{"a", "b"}},
        {"literal percent", "run 100%%", Arguments{"run", "100%"}},
        {"backslash kept before others in quotes", R"("a\\nb")", Arguments{"a\\nb"}},
        {"unknown value escape", R"(bad\q)", std::nullopt},
        {"trailing backslash", "bad\\", std::nullopt},
        {"unclosed quote", R"("/opt/app)", std::nullopt},
        {"empty", "", Arguments{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntry::splitExec(c.value), c.arguments);
    }
}

TEST(DesktopEntryTests, ApplicationEntriesAreTheMainGroupWithTypeNameAndExec) {
    EXPECT_EQ(DesktopEntry::application("Tolvi", Arguments{"/opt/tolvi/Tolvi"}),
              "[Desktop Entry]\nType=Application\nName=Tolvi\nExec=\"/opt/tolvi/Tolvi\"\n");
}

TEST(DesktopEntryTests, TheMainGroupIsReadUpToTheNextGroup) {
    const std::string text =
        "# written by hand\n"
        "[Other]\nExec=/not/this\n"
        "[Desktop Entry]\r\n"
        "Type=Application\n"
        "  Exec =  \"/opt/app\" %U\n"
        "Hidden=true\n"
        "Hidden=false\n"
        "not a key line\n"
        "\n"
        "[Desktop Action new]\nName=Later\n";
    const auto keys = DesktopEntry::mainGroup(text);
    using Keys = std::map<std::string, std::string, std::less<>>;
    EXPECT_EQ(keys, (Keys{{"Type", "Application"}, {"Exec", "\"/opt/app\" %U"}, {"Hidden", "true"}}));
    EXPECT_TRUE(DesktopEntry::mainGroup("[Desktop Entries]\nExec=x\n").empty());
    EXPECT_TRUE(DesktopEntry::mainGroup("").empty());
}

}  // namespace
}  // namespace Platform
