#include "Capture/Records/CaptureBatch.hpp"

#include "Capture/CaptureTestSupport.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Capture::CaptureBatch;
using Capture::CaptureGap;
using ruvuzavoreduvoz::EventType;
using ruvuzavoreduvoz::GapCause;
namespace Json = Platform::Json;

const Platform::Uuid fixedID = *Platform::Uuid::parse("0190A3C1-5E2B-7C3D-8E4F-0123456789AB");

CaptureBatch plainBatch() {
    Platform::Instant now(100);
    return CaptureBatch({.id = fixedID,
                         .capturedAt = Platform::Instant(10.5),
                         .validThrough = Platform::Instant(16.5),
                         .utcOffsetMinutes = 60,
                         .localeHint = "en_US"},
                        CaptureTest::pinnedContext(&now));
}

CaptureBatch fullBatch() {
    CaptureBatch batch = plainBatch();
    batch.snapshot = CaptureTest::snapshot(10.5);
    batch.events = {CaptureTest::event(EventType::appSwitch, 9.25), CaptureTest::event(EventType::windowFocus, 9.5)};
    batch.gaps = {CaptureGap{.cause = GapCause::readFailure, .at = Platform::Instant(8)}};
    batch.playbackStart = Platform::Instant(7.125);
    batch.playbackEstimated = true;
    return batch;
}

std::vector<std::string> memberNames(const std::string& text) {
    // The streaming reader keeps no order, so the names are picked from the text's top level.
    std::vector<std::string> names;
    int depth = 0;
    bool inString = false;
    std::string current;
    bool expectKey = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                current += text[++i];
            } else if (c == '"') {
                inString = false;
                if (expectKey) names.push_back(current);
                expectKey = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
            expectKey = depth == 1 && (text[i - 1] == '{' || text[i - 1] == ',');
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return names;
}

TEST(CaptureBatch, APlainBatchWritesExactlyItsSevenMembersInOrder) {
    EXPECT_EQ(Json::write(plainBatch()),
              R"({"id":"0190A3C1-5E2B-7C3D-8E4F-0123456789AB","capturedAt":10.5,"validThrough":16.5,)"
              R"("events":[],"gaps":[],"utcOffsetMinutes":60,"localeHint":"en_US"})");
}

TEST(CaptureBatch, AFullBatchWritesEveryMemberInOrderAndReadsBackEqual) {
    const CaptureBatch batch = fullBatch();
    const std::string text = Json::write(batch);
    EXPECT_EQ(memberNames(text),
              (std::vector<std::string>{"id", "capturedAt", "validThrough", "snapshot", "events", "gaps",
                                        "playbackStart", "playbackEstimated", "utcOffsetMinutes", "localeHint"}));
    const auto read = Json::read<CaptureBatch>(text);
    EXPECT_EQ(read, batch);
    EXPECT_EQ(Json::write(read), text);
    EXPECT_EQ(Json::read<CaptureBatch>(Json::write(plainBatch())), plainBatch());
}

// Members replaced in the written form of the plain batch, and whether the reader accepts it.
TEST(CaptureBatch, ReadingRefusesWhatDoesNotFitAndAcceptsWhatJsonAllows) {
    struct Case {
        const char* change;
        std::function<void(nlohmann::json&)> edit;
        bool accepted;
    };
    const Case cases[] = {
        {"no events", [](nlohmann::json& j) { j.erase("events"); }, false},
        {"no gaps", [](nlohmann::json& j) { j.erase("gaps"); }, false},
        {"no id", [](nlohmann::json& j) { j.erase("id"); }, false},
        {"no capturedAt", [](nlohmann::json& j) { j.erase("capturedAt"); }, false},
        {"no validThrough", [](nlohmann::json& j) { j.erase("validThrough"); }, false},
        {"no utcOffsetMinutes", [](nlohmann::json& j) { j.erase("utcOffsetMinutes"); }, false},
        {"no localeHint", [](nlohmann::json& j) { j.erase("localeHint"); }, false},
        {"null events", [](nlohmann::json& j) { j["events"] = nullptr; }, false},
        {"offset 40000", [](nlohmann::json& j) { j["utcOffsetMinutes"] = 40000; }, false},
        {"offset -32769", [](nlohmann::json& j) { j["utcOffsetMinutes"] = -32769; }, false},
        {"offset 1.5", [](nlohmann::json& j) { j["utcOffsetMinutes"] = 1.5; }, false},
        {"offset as text", [](nlohmann::json& j) { j["utcOffsetMinutes"] = "60"; }, false},
        {"id not a UUID", [](nlohmann::json& j) { j["id"] = "0190A3C1-5E2B-7C3D-8E4F-0123456789A"; }, false},
        {"id braced", [](nlohmann::json& j) { j["id"] = "{0190A3C1-5E2B-7C3D-8E4F-0123456789AB}"; }, false},
        {"unknown gap cause",
         [](nlohmann::json& j) { j["gaps"] = nlohmann::json::parse(R"([{"cause":"nap","at":1}])"); }, false},
        {"gaps not a list", [](nlohmann::json& j) { j["gaps"] = nlohmann::json::object(); }, false},
        {"playbackEstimated as text", [](nlohmann::json& j) { j["playbackEstimated"] = "yes"; }, false},
        {"offset -32768", [](nlohmann::json& j) { j["utcOffsetMinutes"] = -32768; }, true},
        {"id in lower case", [](nlohmann::json& j) { j["id"] = "0190a3c1-5e2b-7c3d-8e4f-0123456789ab"; }, true},
        {"unknown member", [](nlohmann::json& j) { j["mood"] = {{"x", 1}}; }, true},
        {"null snapshot", [](nlohmann::json& j) { j["snapshot"] = nullptr; }, true},
        {"null playbackStart", [](nlohmann::json& j) { j["playbackStart"] = nullptr; }, true},
        {"validThrough before capturedAt", [](nlohmann::json& j) { j["validThrough"] = -3; }, true},
    };
    const nlohmann::json written = Json::parse(Json::write(plainBatch()));
    for (const Case& c : cases) {
        nlohmann::json document = written;
        c.edit(document);
        const std::string text = Json::dump(document);  // sorted keys: members in another order
        if (c.accepted) {
            EXPECT_NO_THROW((void)Json::read<CaptureBatch>(text)) << c.change;
        } else {
            EXPECT_THROW((void)Json::read<CaptureBatch>(text), Platform::DecodingError) << c.change;
        }
    }
    auto lower = written;
    lower["id"] = "0190a3c1-5e2b-7c3d-8e4f-0123456789ab";
    EXPECT_EQ(Json::read<CaptureBatch>(Json::dump(lower)), plainBatch());
}

TEST(CaptureBatch, ANullPlaybackEstimateReadsAsAbsentAndIsNotWrittenBack) {
    auto document = Json::parse(Json::write(plainBatch()));
    document["playbackEstimated"] = nullptr;
    const auto read = Json::read<CaptureBatch>(Json::dump(document));
    EXPECT_FALSE(read.playbackEstimated.has_value());
    EXPECT_EQ(Json::write(read).find("playbackEstimated"), std::string::npos);
}

TEST(CaptureBatch, WritingFailsOnANonFiniteNumberAnywhere) {
    const std::vector<std::pair<const char*, std::function<void(CaptureBatch&)>>> cases = {
        {"inside the snapshot", [](CaptureBatch& b) { b.snapshot->walkDurationMS = std::nan(""); }},
        {"capturedAt", [](CaptureBatch& b) { b.capturedAt = Platform::Instant(std::numeric_limits<double>::infinity()); }},
        {"playbackStart", [](CaptureBatch& b) { b.playbackStart = Platform::Instant(std::nan("")); }},
    };
    for (const auto& [where, edit] : cases) {
        CaptureBatch batch = fullBatch();
        edit(batch);
        std::string text = "untouched";
        EXPECT_THROW(text = Json::write(batch), Platform::EncodingError) << where;
        EXPECT_EQ(text, "untouched") << where;
    }
}

TEST(CaptureBatch, EqualityComparesEveryField) {
    const std::vector<std::pair<const char*, std::function<void(CaptureBatch&)>>> changes = {
        {"id", [](CaptureBatch& b) { b.id.bytes[15] ^= 1; }},
        {"capturedAt", [](CaptureBatch& b) { b.capturedAt += 0.001; }},
        {"validThrough", [](CaptureBatch& b) { b.validThrough += 1; }},
        {"snapshot", [](CaptureBatch& b) { b.snapshot.reset(); }},
        {"events", [](CaptureBatch& b) { b.events.pop_back(); }},
        {"gaps", [](CaptureBatch& b) { b.gaps[0].cause = GapCause::lock; }},
        {"playbackStart", [](CaptureBatch& b) { b.playbackStart.reset(); }},
        {"playbackEstimated", [](CaptureBatch& b) { b.playbackEstimated = false; }},
        {"utcOffsetMinutes", [](CaptureBatch& b) { b.utcOffsetMinutes = -60; }},
        {"localeHint", [](CaptureBatch& b) { b.localeHint = "en_GB"; }},
    };
    const CaptureBatch base = fullBatch();
    EXPECT_EQ(CaptureBatch(base), base);
    for (const auto& [field, change] : changes) {
        CaptureBatch other = base;
        change(other);
        EXPECT_NE(other, base) << field;
    }
}

TEST(CaptureBatch, AMissingIdentifierTakesTheConstructionTimeNotTheCaptureTime) {
    // 2026-12-13 12:00:00 UTC, a capture from the day before.
    Platform::Instant now = Platform::Instant::fromUnix(1797163200);
    const Platform::Instant capturedAt = now - 86400;
    CaptureBatch batch({.capturedAt = capturedAt, .validThrough = capturedAt + 6, .localeHint = "de_DE"},
                       CaptureTest::pinnedContext(&now));
    EXPECT_EQ(batch.id.version(), 7);
    EXPECT_EQ(Platform::Uuid::unixMilliseconds(now), 1797163200000u);
    std::uint64_t stamped = 0;
    for (int i = 0; i < 6; ++i) stamped = stamped << 8 | batch.id.bytes[i];
    EXPECT_EQ(stamped, 1797163200000u);
    EXPECT_FALSE(batch.playbackStart || batch.playbackEstimated);
    EXPECT_EQ(batch.localeHint, "de_DE");

    CaptureBatch second({.capturedAt = capturedAt, .validThrough = capturedAt, .localeHint = "de_DE"},
                        CaptureTest::pinnedContext(&now));
    EXPECT_NE(second.id, batch.id);
}

TEST(CaptureBatch, AMissingOffsetIsTheZonesOffsetAtTheCaptureInstant) {
    // The clock reads midsummer; the captures are in winter and in summer.
    const Platform::Instant summer = Platform::Instant::fromUnix(1783080000);  // 2026-07-03 12:00 UTC
    const Platform::Instant winter = Platform::Instant::fromUnix(1768478400);  // 2026-01-15 12:00 UTC
    struct Case {
        const char* zone;
        Platform::Instant capturedAt;
        std::int16_t minutes;
    };
    const Case cases[] = {
        {"Asia/Kathmandu", winter, 345},
        {"America/St_Johns", winter, -210},
        {"America/St_Johns", summer, -150},
        {"Asia/Kolkata", summer, 330},
        {"Etc/UTC", winter, 0},
        {"Pacific/Chatham", winter, 825},
    };
    for (const Case& c : cases) {
        auto local = Capture::LocalContext::inZone(c.zone, "en_US", [summer] { return summer; });
        CaptureBatch batch({.capturedAt = c.capturedAt, .validThrough = c.capturedAt, .localeHint = "en_US"}, local);
        EXPECT_EQ(batch.utcOffsetMinutes, c.minutes) << c.zone;
    }
    // A given offset is kept as it is.
    auto local = Capture::LocalContext::inZone("Asia/Kathmandu", "en_US", [summer] { return summer; });
    CaptureBatch given({.capturedAt = winter, .validThrough = winter, .utcOffsetMinutes = -1, .localeHint = "x"}, local);
    EXPECT_EQ(given.utcOffsetMinutes, -1);
}

TEST(CaptureBatch, NewIdentifiersCarryTheMillisecondsSince1970) {
    const Platform::Uuid id = CaptureBatch::newID(Platform::Instant::fromUnix(1.5));
    EXPECT_EQ(id.text().substr(0, 15), "00000000-05DC-7");
    EXPECT_EQ(id.bytes[8] & 0xC0, 0x80);

    const Platform::Uuid early = CaptureBatch::newID(Platform::Instant::fromUnix(-86400));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(early.bytes[i], 0) << i;
    EXPECT_EQ(early.version(), 7);
    EXPECT_EQ(early.bytes[8] & 0xC0, 0x80);

    // Later milliseconds sort later, as bytes and as text.
    const Platform::Uuid later = CaptureBatch::newID(Platform::Instant::fromUnix(1.501));
    EXPECT_LT(id, later);
    EXPECT_LT(id.text(), later.text());
}

}  // namespace
