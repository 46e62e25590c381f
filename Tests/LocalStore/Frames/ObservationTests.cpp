#include "LocalStore/Frames/Observation.hpp"

#include "LocalStore/Frames/FramesTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;

const std::set<std::string> allKeys{
    "frameID", "sequence", "revision", "capturedAt", "validThrough", "app", "window", "windowID",
    "documentPath", "url", "selectedVersionIDs", "status", "failure", "items", "interactions", "gaps",
    "fallback", "sourceWindowTitle", "videoPage", "playbackStart", "playbackEstimated"};

TEST(Observation, RoundTripsItsJsonWithExactlyItsKeys) {
    const Observation full = fullObservation();
    const nlohmann::json json = full.toJson();
    EXPECT_EQ(keysOf(json), allKeys);
    EXPECT_EQ(json["status"], "handled");
    EXPECT_EQ(json["capturedAt"], 726000000.125);
    EXPECT_EQ(json["app"]["app_id"], "org.example.chat");
    EXPECT_EQ(keysOf(json["items"][0]), (std::set<std::string>{"versionID", "item"}));
    EXPECT_EQ(json["items"][1]["item"]["parent_local_id"], "a");
    EXPECT_EQ(json["interactions"][0]["event_type"], "click");
    EXPECT_EQ(throughText(full), full);
}

TEST(Observation, LeavesAbsentOptionalsOut) {
    Observation bare = fullObservation();
    bare.app.reset();
    bare.documentPath.reset();
    bare.url.reset();
    bare.failure.reset();
    bare.sourceWindowTitle.reset();
    bare.videoPage.reset();
    bare.playbackStart.reset();
    bare.playbackEstimated.reset();
    bare.items.clear();
    bare.interactions.clear();

    const nlohmann::json json = bare.toJson();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"frameID", "sequence", "revision", "capturedAt", "validThrough",
                                                   "window", "windowID", "selectedVersionIDs", "status", "items",
                                                   "interactions", "gaps", "fallback"}));
    EXPECT_EQ(throughText(bare), bare);

    // A false mark is written as false, although the store never reads one back.
    bare.videoPage = false;
    EXPECT_EQ(bare.toJson()["videoPage"], false);
    EXPECT_EQ(throughText(bare), bare);
}

TEST(Observation, DecodingRequiresEveryOtherKey) {
    const nlohmann::json json = fullObservation().toJson();
    for (const char* key : {"frameID", "sequence", "revision", "capturedAt", "validThrough", "window",
                                   "windowID", "selectedVersionIDs", "status", "items", "interactions", "gaps",
                                   "fallback"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        try {
            Observation::fromJson(missing);
            ADD_FAILURE() << "decoded without " << key;
        } catch (const Platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), Platform::DecodingError::Kind::keyNotFound);
            EXPECT_EQ(error.codingPath(), key);
        }
    }

    struct Bad {
        std::string name;
        std::function<void(nlohmann::json&)> change;
        std::string path;
    };
    const std::vector<Bad> bad{
        {"a status in capitals", [](nlohmann::json& j) { j["status"] = "Handled"; }, "status"},
        {"an empty status", [](nlohmann::json& j) { j["status"] = ""; }, "status"},
        {"a fractional frame id", [](nlohmann::json& j) { j["frameID"] = 4.5; }, "frameID"},
        {"an instant as text", [](nlohmann::json& j) { j["capturedAt"] = "2024-01-01"; }, "capturedAt"},
        {"a mark as a number", [](nlohmann::json& j) { j["videoPage"] = 1; }, "videoPage"},
        {"an item without its key", [](nlohmann::json& j) { j["items"][1]["item"].erase("item_key"); },
         "items[1].item.item_key"},
        {"an app without a name", [](nlohmann::json& j) { j["app"].erase("display_name"); }, "app.display_name"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        nlohmann::json changed = json;
        b.change(changed);
        try {
            Observation::fromJson(changed);
            ADD_FAILURE() << "decoded";
        } catch (const Platform::DecodingError& error) {
            EXPECT_EQ(error.codingPath(), b.path);
        }
    }
}

TEST(Observation, EveryFieldTakesPartInEquality) {
    const Observation base = fullObservation();
    const std::vector<std::pair<std::string, std::function<void(Observation&)>>> changes{
        {"sequence", [](Observation& o) { o.sequence = 0; }},
        {"revision", [](Observation& o) { o.revision = 2; }},
        {"capturedAt", [](Observation& o) { o.capturedAt = o.capturedAt + 0.001; }},
        {"app", [](Observation& o) { o.app.reset(); }},
        {"window", [](Observation& o) { o.window = "Other"; }},
        {"selectedVersionIDs order", [](Observation& o) { std::swap(o.selectedVersionIDs[0], o.selectedVersionIDs[1]); }},
        {"status", [](Observation& o) { o.status = ParseStatus::failed; }},
        {"an item's parent", [](Observation& o) { o.items[1].item.parentLocalID.reset(); }},
        {"an item's version id", [](Observation& o) { o.items[0].versionID = "v9"; }},
        {"interactions", [](Observation& o) { o.interactions.clear(); }},
        {"gaps", [](Observation& o) { o.gaps.push_back("sleep"); }},
        {"fallback", [](Observation& o) { o.fallback += " "; }},
        {"videoPage", [](Observation& o) { o.videoPage = false; }},
        {"playbackStart", [](Observation& o) { o.playbackStart.reset(); }},
        {"playbackEstimated", [](Observation& o) { o.playbackEstimated.reset(); }},
    };
    EXPECT_EQ(Observation(base), base);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Observation changed = base;
        change(changed);
        EXPECT_NE(changed, base);
    }
}

}  // namespace
}  // namespace LocalStore
