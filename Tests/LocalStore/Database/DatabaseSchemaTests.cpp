#include "LocalStore/Database/DatabaseSchema.hpp"

#include "LocalStore/Database/Retention.hpp"
#include "LocalStore/Database/SemanticLinks.hpp"

#include "DatabaseTestSupport.hpp"
#include "Support/FixturesDirectory.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>

using namespace LocalStore;

namespace {

// The sections of the golden file: "## name" lines open a section, every other line that is neither
// empty nor a "#" comment is one statement.
std::map<std::string, std::vector<std::string>> goldenStatements() {
    const std::string golden = std::string(::Testing::fixturesDirectory()) + "/LocalStore/Database/preparation-statements.txt";
    std::istringstream in(LocalStore::Testing::fileText(golden));
    std::map<std::string, std::vector<std::string>> sections;
    std::string current;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            current = line.substr(3);
            sections[current];
        } else if (!line.empty() && line[0] != '#') {
            sections.at(current).push_back(line);
        }
    }
    return sections;
}

}  // namespace

TEST(DatabaseSchema, StatementsMatchTheGoldenFile) {
    const auto golden = goldenStatements();
    const auto& list = golden.at("preparation list, compact semantic links");
    ASSERT_EQ(list.size(), 40u);
    const auto& tracking = golden.at("task reference tracking");
    ASSERT_EQ(tracking.size(), 9u);

    EXPECT_EQ(DatabasePreparation::preparationList(110), list);
    EXPECT_EQ(DatabasePreparation::taskReferenceTracking(), tracking);
    EXPECT_EQ(SemanticLinks::schema(true, SemanticLinks::compactPrefix),
              golden.at("semantic links, compact, prefix compact_"));
    EXPECT_EQ(SemanticLinks::schema(false, SemanticLinks::livePrefix), golden.at("semantic links, legacy, no prefix"));

    // The fixed part: everything between the link tables with `observation_texts` and
    // `assessment_results`.
    EXPECT_EQ(DatabasePreparation::schema(), std::vector<std::string>(list.begin() + 6, list.end() - 1));
    EXPECT_EQ(DatabasePreparation::schema().size(), 33u);
}

TEST(DatabaseSchema, TheListFollowsTheVersion) {
    const auto golden = goldenStatements();
    const auto& compact = golden.at("preparation list, compact semantic links");
    const auto& legacy = golden.at("semantic links, legacy, no prefix");

    // Up to version 107 the link tables are legacy; every statement runs below the current version.
    for (std::int64_t version : {0, 100, 107}) {
        SCOPED_TRACE(version);
        std::vector<std::string> expected = legacy;
        expected.insert(expected.end(), compact.begin() + 5, compact.end());
        EXPECT_EQ(DatabasePreparation::preparationList(version), expected);
    }
    EXPECT_EQ(DatabasePreparation::preparationList(108), compact);

    // From the current version on, the retired tables are never created again.
    for (std::int64_t version : {111, 112}) {
        SCOPED_TRACE(version);
        std::vector<std::string> expected;
        for (const auto& statement : compact) {
            if (statement.rfind("CREATE TABLE IF NOT EXISTS sources(", 0) == 0) continue;
            if (statement.rfind("CREATE TABLE IF NOT EXISTS actors(", 0) == 0) continue;
            if (statement.rfind("CREATE TABLE IF NOT EXISTS interval_evidence(", 0) == 0) continue;
            expected.push_back(statement);
        }
        EXPECT_EQ(expected.size(), 37u);
        EXPECT_EQ(DatabasePreparation::preparationList(version), expected);
    }
    EXPECT_EQ(std::vector<std::string_view>(Retention::retired.begin(), Retention::retired.end()),
              (std::vector<std::string_view>{"interval_evidence", "sources", "actors"}));
}

TEST(DatabaseSchema, LinkTablesTakeOnlyTheirOwnPrefixes) {
    EXPECT_THROW(SemanticLinks::schema(true, "x(y);--"), std::invalid_argument);
    EXPECT_THROW(SemanticLinks::schema(false, "old_"), std::invalid_argument);
}
