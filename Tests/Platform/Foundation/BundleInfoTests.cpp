#include "Platform/Foundation/BundleInfo.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace Platform;

namespace {

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvi-bundle-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& text) const { std::ofstream(path_ / "Info.json") << text; }

private:
    std::filesystem::path path_;
};

}  // namespace

TEST(BundleInfo, KeepsTheTextKeysOfInfoJson) {
    Folder folder;
    EXPECT_EQ(BundleInfo::load(folder.path()).text("TolviWidgetGroup"), std::nullopt);

    folder.write(R"({"TolviWidgetGroup":"group.id","Count":3,"Flag":true,"Empty":"","Nested":{"a":"b"}})");
    const BundleInfo bundle = BundleInfo::load(folder.path());
    EXPECT_EQ(bundle.text("TolviWidgetGroup"), "group.id");
    EXPECT_EQ(bundle.text("Empty"), "");
    for (const char* key : {"Count", "Flag", "Nested", "a", "Missing"}) EXPECT_EQ(bundle.text(key), std::nullopt) << key;
}

TEST(BundleInfo, KeepsTheTypesOfItsValues) {
    const BundleInfo bundle = BundleInfo::fromJson(Json::parse(
        R"({"TolviResourceBaseline":true,"TolviDistributionBuild":"true","TolviRetainRawForDiagnostics":false,)"
        R"("CFBundleIdentifier":"app.tolvi.mac","Count":1})"));
    EXPECT_EQ(bundle.boolean("TolviResourceBaseline"), true);
    EXPECT_EQ(bundle.boolean("TolviRetainRawForDiagnostics"), false);
    EXPECT_EQ(bundle.boolean("TolviDistributionBuild"), std::nullopt);
    EXPECT_EQ(bundle.text("TolviDistributionBuild"), "true");
    EXPECT_EQ(bundle.text("TolviResourceBaseline"), std::nullopt);
    EXPECT_EQ(bundle.boolean("Count"), std::nullopt);
    EXPECT_EQ(bundle.identifier(), "app.tolvi.mac");
    ASSERT_NE(bundle.value("Count"), nullptr);
    EXPECT_EQ(*bundle.value("Count"), 1);
    EXPECT_EQ(bundle.value("Missing"), nullptr);
    EXPECT_EQ(BundleInfo().identifier(), std::nullopt);
}

TEST(BundleInfo, TheRunningProgramReadsTheBuildsInfoJson) {
    // The build writes Info.json into the top of the build tree, beside every program and test.
    const BundleInfo bundle = BundleInfo::main();
    EXPECT_EQ(bundle.identifier(), "app.tolvi.mac");
    EXPECT_EQ(bundle.text("CFBundleDisplayName"), "Tolvi");
    EXPECT_TRUE(bundle.text("CFBundleShortVersionString"));
    EXPECT_TRUE(bundle.text("CFBundleVersion"));
    EXPECT_EQ(bundle.boolean("TolviRetainRawForDiagnostics"), false);
    EXPECT_TRUE(bundle.boolean("TolviDistributionBuild"));
    EXPECT_TRUE(bundle.boolean("TolviResourceBaseline"));
    EXPECT_EQ(bundle.text("TolviWidgetGroup"), "K4R7T2W8N3.app.tolvi.mac.widgets");
}

TEST(BundleInfo, MalformedFilesFailClearly) {
    struct Row {
        const char* text;
        DecodingError::Kind kind;
    };
    for (const Row& row : {Row{"", DecodingError::Kind::dataCorrupted}, Row{"{\"a\":", DecodingError::Kind::dataCorrupted},
                           Row{"[\"TolviWidgetGroup\"]", DecodingError::Kind::typeMismatch}}) {
        SCOPED_TRACE(row.text);
        Folder folder;
        folder.write(row.text);
        try {
            (void)BundleInfo::load(folder.path());
            ADD_FAILURE() << "loaded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), row.kind);
        }
    }
    // A folder where the file belongs cannot be read.
    Folder folder;
    std::filesystem::create_directory(folder.path() / "Info.json");
    EXPECT_THROW(BundleInfo::load(folder.path()), SystemError);
}
