// Tests spell out only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"
#include "semantic/Records/AppIdentity.hpp"
#include "semantic/Records/AttributeSet.hpp"
#include "semantic/Records/IdentityQuality.hpp"
#include "semantic/Records/Platform.hpp"
#include "semantic/Records/SemanticItem.hpp"
#include "semantic/Records/SemanticKind.hpp"

using namespace semantic;
namespace Json = ::Platform::Json;

TEST(AppIdentity, JsonWritesPresentKeysOnlyAndReadsNullAsAbsent) {
    AppIdentity minimal{.platform = semantic::Platform::macos, .displayName = "Notes"};
    EXPECT_EQ(Json::dump(minimal.toJson()), R"({"display_name":"Notes","platform":"macos"})");
    EXPECT_EQ(AppIdentity::fromJson(minimal.toJson()), minimal);

    AppIdentity full{.platform = semantic::Platform::linux,
                     .appID = "org.example.App",
                     .executable = "/usr/bin/app",
                     .displayName = "App",
                     .version = "",
                     .browserURL = "https://a.test/"};
    nlohmann::json json = full.toJson();
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(json["platform"], "linux");
    EXPECT_EQ(json["app_id"], "org.example.App");
    EXPECT_EQ(AppIdentity::fromJson(Json::parse(Json::dump(json))), full);

    AppIdentity read = AppIdentity::fromJson(
        Json::parse(R"({"platform":"windows","display_name":"X","app_id":null,"ignored":[1]})"));
    EXPECT_EQ(read, (AppIdentity{.platform = semantic::Platform::windows, .displayName = "X"}));

    for (const char* bad : {R"({"platform":"macos"})", R"({"platform":"macOS","display_name":"X"})",
                            R"({"display_name":"X"})", R"({"platform":"macos","display_name":null})",
                            R"({"platform":"macos","display_name":"X","version":3})"}) {
        EXPECT_THROW(AppIdentity::fromJson(Json::parse(bad)), ::Platform::DecodingError) << bad;
    }
}

TEST(SemanticItem, JsonRoundTripKeepsEmptyApartFromAbsent) {
    SemanticItem item{.localID = "m1",
                      .parentLocalID = "conversation",
                      .kind = SemanticKind::calendarEvent,
                      .itemKey = "app:event:1",
                      .identityQuality = IdentityQuality::ephemeral,
                      .title = "",
                      .body = "Body",
                      .actor = "Ann",
                      .occurredAt = "2024-01-02T03:04:05Z",
                      .timestampPrecision = "second",
                      .status = "sent",
                      .metadata = {{"b", "2"}, {"a", "1"}},
                      .sourceNodes = {NodeId(3), NodeId(1)}};
    nlohmann::json json = item.toJson();
    EXPECT_EQ(json["kind"], "calendar_event");
    EXPECT_EQ(json["identity_quality"], "ephemeral");
    EXPECT_EQ(json["title"], "");
    EXPECT_EQ(Json::dump(json["source_nodes"]), "[3,1]");
    SemanticItem back = SemanticItem::fromJson(Json::parse(Json::dump(json)));
    EXPECT_EQ(back, item);
    ASSERT_TRUE(back.title.has_value());

    SemanticItem bare{.localID = "x", .kind = SemanticKind::page, .itemKey = "k",
                      .identityQuality = IdentityQuality::stable};
    EXPECT_EQ(Json::dump(bare.toJson()),
              R"({"identity_quality":"stable","item_key":"k","kind":"page","local_id":"x","metadata":{},)"
              R"("source_nodes":[]})");
    EXPECT_EQ(SemanticItem::fromJson(bare.toJson()), bare);
}

TEST(SemanticItem, JsonReadingRejectsMissingRequiredKeysAndUnknownTexts) {
    nlohmann::json good = Json::parse(
        R"({"kind":"message","metadata":{},"local_id":"a","item_key":"k","identity_quality":"derived",)"
        R"("source_nodes":[],"title":null})");
    EXPECT_EQ(SemanticItem::fromJson(good).title, std::nullopt);
    struct Case {
        const char* key;
        nlohmann::json value;  // null: remove the key
    };
    const std::vector<Case> cases = {
        {"metadata", nullptr},         {"source_nodes", nullptr},           {"local_id", nullptr},
        {"kind", "calendarEvent"},     {"identity_quality", "Stable"},      {"metadata", {{"a", 1}}},
        {"source_nodes", {1.5}},       {"metadata", nlohmann::json::array()}, {"item_key", 5},
    };
    for (const Case& c : cases) {
        nlohmann::json bad = good;
        if (c.value.is_null()) {
            bad.erase(c.key);
        } else {
            bad[c.key] = c.value;
        }
        EXPECT_THROW(SemanticItem::fromJson(bad), ::Platform::DecodingError) << Json::dump(bad);
    }
}

TEST(SemanticItem, EqualityIsOrderSensitiveForNodesOnly) {
    SemanticItem a{.localID = "x", .itemKey = "k", .sourceNodes = {NodeId(1), NodeId(2)}};
    SemanticItem b = a;
    b.sourceNodes = {NodeId(2), NodeId(1)};
    EXPECT_NE(a, b);
    SemanticItem c = a, d = a;
    c.metadata.emplace("p", "1");
    c.metadata.emplace("q", "2");
    d.metadata.emplace("q", "2");
    d.metadata.emplace("p", "1");
    EXPECT_EQ(c, d);
}

TEST(SemanticRecords, RawTextsAreExactAndCaseSensitive) {
    EXPECT_EQ(semanticKindFromRaw("calendar_event"), SemanticKind::calendarEvent);
    EXPECT_EQ(semanticKindFromRaw("calendarEvent"), std::nullopt);
    EXPECT_EQ(platformFromRaw("linux"), semantic::Platform::linux);
    EXPECT_EQ(platformFromRaw("Linux"), std::nullopt);
    EXPECT_EQ(identityQualityFromRaw("ephemeral"), IdentityQuality::ephemeral);
    EXPECT_EQ(accessibilityAttributeFromRaw("dom_classes"), AccessibilityAttribute::domClasses);
    EXPECT_EQ(accessibilityAttributeFromRaw("domClasses"), std::nullopt);
    for (SemanticKind kind : allSemanticKinds) EXPECT_EQ(semanticKindFromRaw(rawValue(kind)), kind);
    for (AccessibilityAttribute attribute : allAccessibilityAttributes) {
        EXPECT_EQ(accessibilityAttributeFromRaw(rawValue(attribute)), attribute);
    }
}

TEST(AttributeSet, BitsAndSetOperations) {
    EXPECT_EQ(AttributeSet::base.rawValue, 33);
    EXPECT_EQ(AttributeSet(std::vector<AccessibilityAttribute>(allAccessibilityAttributes.begin(),
                                                               allAccessibilityAttributes.end()))
                  .rawValue,
              1023);
    AttributeSet set{AccessibilityAttribute::title, AccessibilityAttribute::value};
    EXPECT_TRUE(set.contains(AccessibilityAttribute::value));
    EXPECT_FALSE(set.contains(AccessibilityAttribute::role));
    EXPECT_TRUE(set.insert(AccessibilityAttribute::role));
    EXPECT_FALSE(set.insert(AccessibilityAttribute::role));
    EXPECT_TRUE(set.remove(AccessibilityAttribute::role));
    EXPECT_FALSE(set.remove(AccessibilityAttribute::role));
    EXPECT_EQ(set.update(AccessibilityAttribute::frame), std::nullopt);
    EXPECT_EQ(set.update(AccessibilityAttribute::frame), AccessibilityAttribute::frame);
    EXPECT_TRUE(set.remove(AccessibilityAttribute::frame));
    EXPECT_EQ(set.unionWith(AttributeSet::base).rawValue, 53);
    EXPECT_TRUE(AttributeSet::base.isSubset(set.unionWith(AttributeSet::base)));
    EXPECT_TRUE(set.isDisjoint(AttributeSet::base));
    EXPECT_EQ(set.symmetricDifference(AttributeSet{AccessibilityAttribute::title}).rawValue, 16);
    EXPECT_EQ(AttributeSet(0xFC00).rawValue, 0xFC00);  // bits without an attribute are kept
    EXPECT_EQ(Json::dump(set.toJson()), "20");
    EXPECT_EQ(AttributeSet::fromJson(Json::parse("65535")).rawValue, 65535);
    EXPECT_THROW(AttributeSet::fromJson(Json::parse("65536")), ::Platform::DecodingError);
}
