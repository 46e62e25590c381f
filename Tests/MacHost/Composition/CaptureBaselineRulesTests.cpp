#include "MacHost/Composition/CaptureBaselineRules.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileError.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace MacHost {
namespace {

namespace fs = std::filesystem;
using namespace CaptureBaselineRules;
using testing::TemporaryFolder;

Environment withSeconds(std::optional<std::string> text) {
    Environment environment;
    if (text) environment[std::string(Variable::seconds)] = *text;
    return environment;
}

TEST(CaptureBaselineRules, DurationsParseTheWholeTextAndClamp) {
    struct Case {
        std::optional<std::string> text;
        double capture;
        double watch;
    };
    const Case cases[] = {
        {"0.2", 1, 1},       {"5000", 900, 5000}, {"abc", 15, 3600},   {std::nullopt, 15, 3600},
        {"inf", 900, 7200},  {"nan", 1, 1},       {" 5", 15, 3600},    {"5 ", 15, 3600},
        {"0", 1, 1},         {"10000", 900, 7200}, {"42.5", 42.5, 42.5}, {"+30", 30, 30},
        {"-inf", 1, 1},      {"1e3", 900, 1000},  {"", 15, 3600},      {"1e999", 900, 7200},
        {"++3", 15, 3600},   {"+-3", 15, 3600},   {"3s", 15, 3600},    {"-nan", 1, 1},
    };
    for (const Case& c : cases) {
        const Environment environment = withSeconds(c.text);
        EXPECT_EQ(captureSeconds(environment), c.capture) << c.text.value_or("(absent)");
        EXPECT_EQ(watchSeconds(environment), c.watch) << c.text.value_or("(absent)");
    }
}

TEST(CaptureBaselineRules, NumbersOutsideADoubleBecomeInfinityOrZero) {
    EXPECT_EQ(parseNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumber("-1e999"), -std::numeric_limits<double>::infinity());
    const auto tiny = parseNumber("1e-999");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(*tiny, 0.0);
    EXPECT_FALSE(parseNumber("0x10"));
    EXPECT_TRUE(std::isnan(*parseNumber("nan")));
}

TEST(CaptureBaselineRules, VariantFollowsTheExactWatchValueThenThePresenceOfAppOrReplay) {
    struct Case {
        Environment environment;
        Variant expected;
    };
    const Case cases[] = {
        {{}, Variant::capture},
        {{{"TOLVI_BASELINE_WATCH", "1"}}, Variant::watch},
        {{{"TOLVI_BASELINE_WATCH", "1"}, {"TOLVI_BASELINE_APP", "org.example.A"}}, Variant::watch},
        {{{"TOLVI_BASELINE_WATCH", "01"}, {"TOLVI_BASELINE_APP", "org.example.A"}}, Variant::audit},
        {{{"TOLVI_BASELINE_WATCH", "true"}}, Variant::capture},
        {{{"TOLVI_BASELINE_APP", ""}}, Variant::audit},
        {{{"TOLVI_BASELINE_REPLAY", ""}}, Variant::audit},
        {{{"TOLVI_BASELINE_PLAYBACK", "1"}}, Variant::capture},
    };
    for (const Case& c : cases) EXPECT_EQ(variant(c.environment), c.expected) << nlohmann::json(c.environment).dump();
}

class CaptureBaselineOutputRootTests : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(cwd() / "build" / "baselines"); }
    fs::path cwd() const { return folder.path() / "work"; }
    fs::path baselines() const { return cwd() / "build" / "baselines"; }

    // The code of the FileError that outputRoot fails with; none when it accepts.
    std::optional<std::int64_t> refusal(const std::string& value) {
        try {
            outputRoot({{"TOLVI_BASELINE_OUTPUT", value}}, cwd());
            return std::nullopt;
        } catch (const Platform::FileError& error) {
            EXPECT_EQ(error.domain(), "Platform.FileError");
            return error.code();
        }
    }

    TemporaryFolder folder;
};

TEST_F(CaptureBaselineOutputRootTests, AcceptsOnlyPathsStrictlyBelowBuildBaselines) {
    struct Case {
        std::string value;
        std::optional<fs::path> accepted;  // relative to build/baselines; none: refused with 513
    };
    const Case cases[] = {
        {"build/baselines/run", fs::path("run")},
        {"build/baselines/x/../y", fs::path("y")},
        {"build/baselines/./a/b/", fs::path("a/b")},
        {"build/baselines", std::nullopt},
        {"build/baselines/", std::nullopt},
        {"build/baselines/.", std::nullopt},
        {"build/baselines/x/..", std::nullopt},
        {"build/baselines-other", std::nullopt},
        {"build/baselines-other/x", std::nullopt},
        {"build/baselines/../elsewhere", std::nullopt},
        {"build", std::nullopt},
        {"", std::nullopt},
        {"/tmp/baselines/x", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_EQ(outputRoot({{"TOLVI_BASELINE_OUTPUT", c.value}}, cwd()), baselines() / *c.accepted) << c.value;
        } else {
            EXPECT_EQ(refusal(c.value), Platform::FileError::writeNoPermissionCode) << c.value;
        }
    }
    // An absolute path below the folder is as good as a relative one.
    EXPECT_EQ(outputRoot({{"TOLVI_BASELINE_OUTPUT", (baselines() / "abs").string()}}, cwd()), baselines() / "abs");
}

TEST_F(CaptureBaselineOutputRootTests, MissingVariableIsAnInvalidFileName) {
    try {
        outputRoot({}, cwd());
        FAIL() << "accepted a missing output";
    } catch (const Platform::FileError& error) {
        EXPECT_EQ(error.code(), Platform::FileError::writeInvalidFileNameCode);
    }
}

TEST_F(CaptureBaselineOutputRootTests, LinksAreFollowedBeforeTheTest) {
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(outside);
    fs::create_symlink(outside, baselines() / "escape");
    fs::create_directories(baselines() / "real");
    fs::create_symlink(baselines() / "real", baselines() / "inside");

    EXPECT_EQ(refusal("build/baselines/escape"), Platform::FileError::writeNoPermissionCode);
    EXPECT_EQ(refusal("build/baselines/escape/deeper"), Platform::FileError::writeNoPermissionCode);
    EXPECT_EQ(outputRoot({{"TOLVI_BASELINE_OUTPUT", "build/baselines/inside/x"}}, cwd()), baselines() / "real" / "x");

    // The same rule reads a replay: refused with the read error.
    fs::create_directories(baselines() / "real");
    testing::writeFile(outside / "snapshot.json", "{}");
    try {
        replayPath("build/baselines/escape/snapshot.json", cwd());
        FAIL() << "accepted a replay through a link that leaves the folder";
    } catch (const Platform::FileError& error) {
        EXPECT_EQ(error.code(), Platform::FileError::readNoPermissionCode);
    }
}

TEST_F(CaptureBaselineOutputRootTests, BaselinesFolderThatIsItselfALinkStillContainsItsChildren) {
    const fs::path elsewhere = folder.path() / "kept";
    fs::create_directories(elsewhere);
    fs::remove(baselines());
    fs::create_symlink(elsewhere, baselines());
    EXPECT_EQ(outputRoot({{"TOLVI_BASELINE_OUTPUT", "build/baselines/run"}}, cwd()), elsewhere / "run");
}

TEST(CaptureBaselineRules, IndentedJsonSortsKeysAndRefusesNonFiniteNumbers) {
    const nlohmann::json value = {{"status", "blocked"}, {"at", 1.5}, {"permissions", {{"accessibility", false}}}};
    EXPECT_EQ(indentedJson(value),
              "{\n  \"at\": 1.5,\n  \"permissions\": {\n    \"accessibility\": false\n  },\n  \"status\": \"blocked\"\n}\n");
    EXPECT_THROW(indentedJson(nlohmann::json{{"seconds", std::nan("")}}), Platform::EncodingError);
    EXPECT_EQ(jsonLine(nlohmann::json{{"b", 1}, {"a", "x"}}), "{\"a\":\"x\",\"b\":1}\n");
}

TEST(CaptureBaselineRules, FileDigestIsLowercaseSha256) {
    TemporaryFolder folder;
    testing::writeFile(folder.path() / "program", "abc");
    EXPECT_EQ(fileDigest(folder.path() / "program"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_THROW(fileDigest(folder.path() / "missing"), Platform::SystemError);
}

TEST(CaptureBaselineRules, OperatingSystemTextJoinsPrettyNameAndKernel) {
    TemporaryFolder folder;
    testing::writeFile(folder.path() / "os-release", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    const std::string text = operatingSystemText(folder.path() / "os-release");
    EXPECT_EQ(text.rfind("Debian GNU/Linux 12 (bookworm); Linux ", 0), 0U) << text;
    const std::string kernelOnly = operatingSystemText(folder.path() / "missing");
    EXPECT_EQ(kernelOnly.rfind("Linux ", 0), 0U) << kernelOnly;
}

}  // namespace
}  // namespace MacHost
