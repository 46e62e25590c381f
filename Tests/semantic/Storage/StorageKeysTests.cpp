// Tests spell out only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "semantic/FakeParser.hpp"
#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Hex.hpp"
#include "semantic/Storage/StorageKeys.hpp"
#include "semantic/Tree/SemanticTreeBuilder.hpp"

using namespace semantic;

namespace {

std::string hex(const StorageKey& key) { return ::Platform::Hex::encode(key); }

ParserManifest chatManifest() {
    ParserManifest manifest = semantic::testing::manifestFor("app.example.chat", {"com.example.chat"});
    manifest.parserVersion = "3";
    manifest.supportedKinds = {SemanticKind::conversation, SemanticKind::message, SemanticKind::document};
    return manifest;
}

AppIdentity chatApp() {
    return AppIdentity{.platform = semantic::Platform::macos,
                       .appID = "com.example.chat",
                       .executable = "Chat",
                       .displayName = "Chat",
                       .version = "2.1"};
}

constexpr std::uint64_t contentHash = 0x0123456789abcdefull;

SemanticItem messageItem() {
    return SemanticItem{.localID = "m42",
                        .parentLocalID = "conversation",
                        .kind = SemanticKind::message,
                        .itemKey = "chat:message:42",
                        .identityQuality = IdentityQuality::stable,
                        .title = "Hi",
                        .body = "Hello\nworld",
                        .actor = "Ann",
                        .occurredAt = "2024-05-01T10:00:00Z",
                        .timestampPrecision = "minute",
                        .metadata = {{"b", "2"}, {"a", "1"}},
                        .sourceNodes = {NodeId(1)}};
}

SemanticItem ephemeralItem() {
    return SemanticItem{.localID = "conversation",
                        .kind = SemanticKind::conversation,
                        .itemKey = "",
                        .identityQuality = IdentityQuality::ephemeral};
}

SemanticItem documentItem() {
    // The decomposed key sorts after "f" by canonical order although its bytes sort before it.
    return SemanticItem{.localID = "d",
                        .kind = SemanticKind::document,
                        .itemKey = "doc:caf\u00e9",
                        .identityQuality = IdentityQuality::derived,
                        .title = "",
                        .metadata = {{"e\u0301", "1"}, {"f", "2"}}};
}

const char* const goldenRun = "cfef802357d43d82da2c7da82f50ef699543fd3e31d248eaa86f98f324ec62f8";

}  // namespace

TEST(StorageKeys, GoldenVectors) {
    StorageKey run = inputFingerprint(chatManifest(), chatApp(), contentHash);
    EXPECT_EQ(hex(run), goldenRun);

    AppIdentity web = chatApp();
    web.platform = semantic::Platform::linux;
    web.browserURL = "https://chat.example.com/c/1";
    EXPECT_EQ(hex(inputFingerprint(chatManifest(), web, contentHash)),
              "12d04ebf5d9a02625d0c050942db19fccf8f27d866d3c3f044138ec048ea9724");

    struct Case {
        SemanticItem item;
        const char* entity;
        const char* version;
    };
    const std::vector<Case> cases = {
        {messageItem(), "b270a59199087f94499ee4ef78cdfa32c03768393dbe3fdd11db728bf446b15e",
         "aa404600c86a890f8defea2dc36dec0b4a123ebc92f8c5e24d71ed7ac4dbff31"},
        {ephemeralItem(), "2e55747a13b7ff29ef5c1ccc8b60415605a51cfeb51641ce6709bbeaba9357f0",
         "55891784fc3a3a2fdac6de9ac53cce9b9d484f9015e7c400de122361c5cd3cf3"},
        {documentItem(), "1affaa574856a2246922394a5caf5c1a37f82f1e608f541d571849c7931c4f5b",
         "c7f406a5d4fb9013c490d86aff6a0b6e3b91ad2094d7764771e29ac4254b4e98"},
    };
    // The store binds ephemeral items to the text of its run id, 64 hexadecimal digits; the digits of
    // the input fingerprint stand in for one here.
    std::string runID = hex(run);
    for (const Case& c : cases) {
        SemanticItemStorageKeys keys =
            semanticItemStorageKeys(chatManifest(), chatApp(), ::Platform::bytesOf(runID), c.item);
        EXPECT_EQ(hex(keys.entity), c.entity) << c.item.localID;
        EXPECT_EQ(hex(keys.version), c.version) << c.item.localID;
        EXPECT_EQ(keys.crossRunReusable, c.item.identityQuality != IdentityQuality::ephemeral);
    }

    // Given the raw digest instead, an ephemeral item's keys follow those bytes.
    SemanticItemStorageKeys raw = semanticItemStorageKeys(chatManifest(), chatApp(), run, ephemeralItem());
    EXPECT_EQ(hex(raw.entity), "67e37d35a46df080b9751aebcacc9f177aeec3daa9694adb4aaa821d46262591");
    EXPECT_EQ(hex(raw.version), "28ac60ac35196f8604c79d4db6847631bff2231438c5601f6b3604bbc834a603");

    SemanticTreeBuilder builder({.maxNodes = 4, .maxStringBytes = 64, .maxClasses = 0});
    builder.push(std::nullopt, SemanticNodeInput{.role = "AXWindow"});
    builder.push(NodeId(0), SemanticNodeInput{.role = "AXRow"});
    SemanticItem conversation = ephemeralItem();
    conversation.itemKey = "chat:conversation";  // validation refuses an empty key
    ValidatedProjection projection({conversation, messageItem(), documentItem()}, builder.finish(),
                                   {.maxItems = 8, .maxTextBytes = 1024, .maxSourceNodesPerItem = 4,
                                    .maxMetadataEntriesPerItem = 4});
    SemanticProjectionStorageKeys all =
        semanticProjectionStorageKeys(chatManifest(), chatApp(), contentHash, projection);
    EXPECT_EQ(hex(all.parseRun), goldenRun);
    ASSERT_EQ(all.items.size(), 3u);
    // The projection binds its ephemeral items to the 32 bytes of its own parse run.
    EXPECT_EQ(hex(all.items[0].entity), "1af38cd0c57f438540f191cb8b84767ddaefc93ad0b39f627aceb93025790e6d");
    EXPECT_EQ(hex(all.items[0].version), "1df9b070551ed03c5e43c6b3a030a8f29028d83b2df977920472b84e8d6657d5");
    EXPECT_EQ(all.items[0], semanticItemStorageKeys(chatManifest(), chatApp(), run, conversation));
    EXPECT_NE(all.items[0], semanticItemStorageKeys(chatManifest(), chatApp(), ::Platform::bytesOf(runID), conversation));
    EXPECT_EQ(hex(all.items[1].version), cases[0].version);
    EXPECT_EQ(hex(all.items[2].version), cases[2].version);
}

TEST(StorageKeys, WhatTheKeysDependOn) {
    const ParserManifest manifest = chatManifest();
    const AppIdentity app = chatApp();
    const ::Platform::Bytes runA{1, 2, 3};
    const ::Platform::Bytes runB{4, 5, 6};
    auto keysOf = [&](const SemanticItem& item, const AppIdentity& identity = chatApp(),
                      const ::Platform::Bytes& run = ::Platform::Bytes{1, 2, 3}) {
        return semanticItemStorageKeys(manifest, identity, run, item);
    };
    const SemanticItemStorageKeys base = keysOf(messageItem());

    SemanticItem moved = messageItem();
    moved.localID = "elsewhere";
    moved.parentLocalID.reset();
    moved.sourceNodes = {NodeId(7), NodeId(8)};
    EXPECT_EQ(keysOf(moved), base);

    SemanticItem reordered = messageItem();
    reordered.metadata.clear();
    reordered.metadata.emplace("a", "1");
    reordered.metadata.emplace("b", "2");
    EXPECT_EQ(keysOf(reordered), base);

    SemanticItem untitled = messageItem();
    untitled.title.reset();
    SemanticItem emptyTitle = messageItem();
    emptyTitle.title = "";
    EXPECT_EQ(keysOf(untitled).entity, base.entity);
    EXPECT_NE(keysOf(untitled).version, keysOf(emptyTitle).version);
    EXPECT_NE(keysOf(emptyTitle).version, base.version);

    SemanticItem changedStatus = messageItem();
    changedStatus.status = "read";
    EXPECT_NE(keysOf(changedStatus).version, base.version);
    SemanticItem derived = messageItem();
    derived.identityQuality = IdentityQuality::derived;
    EXPECT_NE(keysOf(derived).entity, base.entity);

    // Stable items ignore the run; ephemeral ones are bound to it.
    EXPECT_EQ(semanticItemStorageKeys(manifest, app, runB, messageItem()), base);
    EXPECT_NE(keysOf(ephemeralItem(), app, runA).entity, keysOf(ephemeralItem(), app, runB).entity);
    EXPECT_FALSE(keysOf(ephemeralItem()).crossRunReusable);

    AppIdentity newVersion = app;
    newVersion.version = "9";
    AppIdentity renamed = app;
    renamed.displayName = "Renamed";
    AppIdentity moved2 = app;
    moved2.browserURL = "https://a.test/";
    EXPECT_NE(inputFingerprint(manifest, newVersion, contentHash), inputFingerprint(manifest, app, contentHash));
    EXPECT_EQ(keysOf(messageItem(), newVersion), base);
    EXPECT_EQ(inputFingerprint(manifest, renamed, contentHash), inputFingerprint(manifest, app, contentHash));
    EXPECT_EQ(keysOf(messageItem(), renamed), base);
    EXPECT_NE(keysOf(messageItem(), moved2).entity, base.entity);
    EXPECT_NE(inputFingerprint(manifest, app, contentHash + 1), inputFingerprint(manifest, app, contentHash));

    ParserManifest newParser = manifest;
    newParser.parserVersion = "4";
    EXPECT_NE(semanticItemStorageKeys(newParser, app, runA, messageItem()).entity, base.entity);
}
