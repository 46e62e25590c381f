#include "MacHost/Shell/ResourceRun.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace MacHost {
namespace {

using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

constexpr const char* productionInfo =
    R"({"TolviResourceBaseline":true,"CFBundleIdentifier":"app.tolvi.mac","TolviRetainRawForDiagnostics":false})";

// A temporary folder of its own, holding a marked root, an unmarked one, a marked one that its group
// may write, and a link to the marked one.
class ResourceRunTest : public ::testing::Test {
protected:
    ResourceRunTest() {
        for (const char* name : {"marked", "unmarked", "shared"}) {
            std::filesystem::create_directory(temporary() / name);
            ::chmod((temporary() / name).c_str(), 0700);
        }
        writeFile(temporary() / "marked" / ".tolvi-resource-run", "");
        writeFile(temporary() / "shared" / ".tolvi-resource-run", "");
        ::chmod((temporary() / "shared").c_str(), 0770);
        std::filesystem::create_directory_symlink(temporary() / "marked", temporary() / "link");
    }

    const std::filesystem::path& temporary() const { return folder_.path(); }

    TemporaryFolder folder_;
};

TEST_F(ResourceRunTest, ResolvesOnlyAMarkedPrivateFolderBelowTheTemporaryFolder) {
    using Outcome = std::variant<std::monostate, ResourceRun::Invalid, std::string>;  // none, error, root
    struct Row {
        const char* name;
        std::string info;
        std::optional<std::string> root;  // "@" stands for the temporary folder
        Outcome expected;
    };
    const auto pmr = ResourceRun::Invalid::productionModeRequired;
    const auto tdr = ResourceRun::Invalid::temporaryDirectoryRequired;
    const Row rows[] = {
        {"no baseline key", R"({"CFBundleIdentifier":"x"})", "@/marked", std::monostate{}},
        {"baseline false", R"({"TolviResourceBaseline":false,"CFBundleIdentifier":"x"})", "@/marked", std::monostate{}},
        {"baseline as text", R"({"TolviResourceBaseline":"true","CFBundleIdentifier":"x"})", "@/marked",
         std::monostate{}},
        {"identifier differs in case",
         R"({"TolviResourceBaseline":true,"CFBundleIdentifier":"app.tolvi.maC","TolviRetainRawForDiagnostics":false})",
         "@/marked", pmr},
        {"no identifier", R"({"TolviResourceBaseline":true,"TolviRetainRawForDiagnostics":false})", "@/marked", pmr},
        {"raw retention absent", R"({"TolviResourceBaseline":true,"CFBundleIdentifier":"app.tolvi.mac"})", "@/marked",
         pmr},
        {"raw retention as text",
         R"({"TolviResourceBaseline":true,"CFBundleIdentifier":"app.tolvi.mac","TolviRetainRawForDiagnostics":"false"})",
         "@/marked", pmr},
        {"raw retention true",
         R"({"TolviResourceBaseline":true,"CFBundleIdentifier":"app.tolvi.mac","TolviRetainRawForDiagnostics":true})",
         "@/marked", pmr},
        {"root unset", productionInfo, std::nullopt, tdr},
        {"root empty", productionInfo, "", tdr},
        {"root relative", productionInfo, "marked", tdr},
        {"the temporary folder itself", productionInfo, "@", tdr},
        {"the temporary folder with a slash", productionInfo, "@/", tdr},
        {"dot-dot leading out", productionInfo, "@/marked/../../marked", tdr},
        {"no such folder", productionInfo, "@/missing", tdr},
        {"no marker", productionInfo, "@/unmarked", tdr},
        {"group-writable", productionInfo, "@/shared", tdr},
        {"a marked root", productionInfo, "@/marked", "@/marked"},
        {"dot-dot staying inside", productionInfo, "@/unmarked/../marked/", "@/marked"},
        {"a link to a marked root", productionInfo, "@/link", "@/marked"},
    };
    const auto expand = [&](const std::string& text) {
        return text.rfind('@', 0) == 0 ? temporary().string() + text.substr(1) : text;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResourceRun::Environment environment{{"HOME", "/home/u"}};
        if (row.root) environment.emplace("TOLVI_RESOURCE_ROOT", expand(*row.root));
        const Platform::BundleInfo info = Platform::BundleInfo::fromJson(Platform::Json::parse(row.info));
        Outcome outcome;
        try {
            if (auto run = ResourceRun::resolve(info, environment, temporary())) outcome = run->root.string();
        } catch (const ResourceRun::InvalidError& error) {
            outcome = error.kind();
            EXPECT_EQ(error.message(), caseName(error.kind()));
        }
        Outcome expected = row.expected;
        if (auto* root = std::get_if<std::string>(&expected)) *root = expand(*root);
        EXPECT_EQ(outcome, expected);
    }
}

TEST_F(ResourceRunTest, TheTemporaryFolderIsComparedResolved) {
    std::filesystem::create_directory_symlink(temporary(), temporary() / "marked" / "temporary-link");
    const ResourceRun::Environment environment{{"TOLVI_RESOURCE_ROOT", (temporary() / "link").string()}};
    const auto run = ResourceRun::resolve(Platform::BundleInfo::fromJson(Platform::Json::parse(productionInfo)),
                                          environment, temporary() / "marked" / "temporary-link");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->root, temporary() / "marked");
}

TEST(ResourceRun, AnInvalidConfigurationEndsTheProcessWithItsCase) {
    const Platform::BundleInfo info = Platform::BundleInfo::fromJson(Platform::Json::parse(productionInfo));
    EXPECT_EXIT((void)ResourceRun::resolveOrExit(info, {}, "/tmp"), ::testing::ExitedWithCode(1),
                "^Invalid resource baseline configuration: temporaryDirectoryRequired\n$");
    EXPECT_EQ(ResourceRun::resolveOrExit(Platform::BundleInfo(), {}, "/tmp"), std::nullopt);
}

TEST(ResourceRun, TheBuildAsksForNoRun) {
    // The build's Info.json leaves resource runs off unless TOLVI_RESOURCE_BASELINE is set.
    EXPECT_EQ(ResourceRun::current(), std::nullopt);
}

TEST(ResourceRun, AttestsItsPathsWithEscapedSlashesAndSortedKeys) {
    const ResourceRun run{.root = "/tmp/r"};
    EXPECT_EQ(run.attestation(std::nullopt, 42),
              R"({"database":"\/tmp\/r\/data\/activity.sqlite","logs":"\/tmp\/r\/logs","pid":42,)"
              R"("retains_raw_for_diagnostics":false,"widget_directory":"","widget_publication":true})");
    EXPECT_EQ(run.attestation(std::filesystem::path("/home/u/.local/share/tolvi/"), 7),
              R"({"database":"\/tmp\/r\/data\/activity.sqlite","logs":"\/tmp\/r\/logs","pid":7,)"
              R"("retains_raw_for_diagnostics":false,"widget_directory":"\/home\/u\/.local\/share\/tolvi",)"
              R"("widget_publication":true})");
    const nlohmann::json parsed = Platform::Json::parse(run.attestation(std::filesystem::path("/a \"b\""), 1));
    EXPECT_EQ(parsed.at("widget_directory"), "/a \"b\"");
}

TEST_F(ResourceRunTest, AttestReplacesTheFileAndLeavesNothingElse) {
    const ResourceRun run{.root = temporary() / "marked"};
    writeFile(run.root / "resource-session.json", "older");
    run.attest(std::nullopt, 42);
    run.attest(std::filesystem::path("/w"), 43);
    EXPECT_EQ(readFile(run.root / "resource-session.json"), run.attestation(std::filesystem::path("/w"), 43));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(run.root)) ++entries;
    EXPECT_EQ(entries, 2u);  // the marker and the attestation

    const ResourceRun missing{.root = temporary() / "missing"};
    EXPECT_THROW(missing.attest(std::nullopt, 1), Platform::SystemError);
}

}  // namespace
}  // namespace MacHost
