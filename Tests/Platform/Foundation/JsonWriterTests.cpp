#include "Platform/Foundation/JsonWriter.hpp"


#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"

#include "Platform/Foundation/EncodingFailure.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Platform;
using nlohmann::json;

namespace {

enum class Mood { calm, busy };

}  // namespace

template <>
struct Platform::Json::EnumText<Mood> {
    static constexpr std::array cases{std::pair{Mood::calm, std::string_view("calm")}};
};

namespace {

struct Reading {
    double level = 0;
    std::optional<Instant> at;
    std::optional<Mood> mood;
    std::vector<float> samples;
    Json::ShortFloat share;
    json extra;  // a small value with only a tree form

    template <class Members>
    void writeMembers(Members& members) const {
        members.setOptional("at", at);
        members.set("extra", extra);
        members.set("level", level);
        members.setOptional("mood", mood);
        members.set("samples", samples);
        members.set("share", share);
    }
    json toJson() const {
        Json::ObjectBuilder members;
        writeMembers(members);
        return members.take();
    }
    void writeJson(Json::Writer& writer) const {
        writer.startObject();
        writeMembers(writer);
        writer.endObject();
    }
};

using ::Testing::encodingFailure;

// Doubles of every magnitude from a fixed sequence.
std::vector<double> randomDoubles(int count) {
    std::vector<double> result;
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    while (static_cast<int>(result.size()) < count) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        const double value = std::bit_cast<double>(state);
        if (std::isfinite(value)) result.push_back(value);
    }
    return result;
}

// An object whose members `body` writes.
template <class Body>
struct Members {
    Body body;
    void writeJson(Json::Writer& writer) const {
        writer.startObject();
        body(writer);
        writer.endObject();
    }
};
template <class Body>
Members(Body) -> Members<Body>;

}  // namespace

TEST(JsonWriter, TextsAreWrittenAsTheStoredFormAlwaysWas) {
    // The stored form is the one the value tree's own writer gave: short escapes, other control
    // characters as lower-case \u00xx, '/' and DEL as they are, bad bytes as one U+FFFD for each
    // maximal ill-formed subsequence.
    std::vector<std::string> texts = {"", "plain", "quote \" and \\ backslash", "/ and \x7f", "caf\xC3\xA9 \xE4\xBD\xA0",
                                      "\xF0\x9F\x98\x80", "a\xff" "b", "\xe0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                      "\xe4\xbd", "x\xe4\xbd", "\xc3", "\x80\x80", "\xf0\x9f\x98", "long text without escapes"};
    for (int c = 0; c < 0x20; ++c) texts.push_back(std::string("<") + static_cast<char>(c) + ">");
    for (const std::string& text : texts) {
        const std::string expected = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        EXPECT_EQ(Json::write(text), expected) << expected;
        EXPECT_EQ(Json::dump(json(text)), expected) << expected;
        json object{{text, 1}};
        EXPECT_EQ(Json::dump(object), object.dump(-1, ' ', false, json::error_handler_t::replace)) << expected;
    }
    // An empty view may point nowhere.
    EXPECT_EQ(Json::write(std::string_view{}), "\"\"");
}

TEST(JsonWriter, NumbersAreTheShortestTextInTheStoredLayout) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {2.0, "2.0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456789012345.0, "123456789012345.0"},
        {1e14, "100000000000000.0"},
        {1e15, "1e+15"},
        {37654466560.0, "37654466560.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {-2.5e-300, "-2.5e-300"},
        {726000000.123456789, "726000000.1234568"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {18446744073709551616.0, "1.8446744073709552e+19"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Json::write(c.value), c.text);
        EXPECT_EQ(Json::dump(json(c.value)), c.text);
        // The layout is the one the value tree's own writer used.
        EXPECT_EQ(json(c.value).dump(), c.text);
    }
    // Every double reads back to itself, in no more characters than the value tree's own writer
    // used (which is not always the shortest).
    for (double value : randomDoubles(50000)) {
        const std::string text = Json::write(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
        ASSERT_LE(text.size(), json(value).dump().size()) << text;
    }
    EXPECT_EQ(Json::write(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(Json::write(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Json::write(std::uint8_t{255}), "255");
}

TEST(JsonWriter, ShortFloatsGiveTheSameTextOnBothPaths) {
    std::vector<float> floats = {0.1f, 0.125f, 1.0f / 3.0f, -0.0f, 0.0f, 1e-45f, 1e-38f, 3e38f, 1e38f,
                                 std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min()};
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < 100000; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const float value = std::bit_cast<float>(state);
        if (std::isfinite(value)) floats.push_back(value);
        // Magnitudes whose shortest text is written without an exponent, as bounds and sizes are.
        const float unit = static_cast<float>(state >> 8) / 16777216.0f;
        floats.push_back(unit);
        floats.push_back(unit * 1e-4f);
        floats.push_back(std::ldexp(unit, static_cast<int>(state % 48)));
        // Whole numbers and short binary fractions, as pixel bounds are, up to and past 2^24.
        const float whole = static_cast<float>(state >> (state % 8 + 1));
        floats.push_back(whole);
        floats.push_back(std::ldexp(whole, -static_cast<int>(state % 12)));
        floats.push_back(std::ldexp(static_cast<float>(state & 0xFFF), -static_cast<int>(state % 24)));
    }
    for (float value : floats) {
        const std::string text = Json::write(Json::ShortFloat{value});
        ASSERT_EQ(text, Json::dump(Json::encode(Json::ShortFloat{value}))) << value;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(Json::read<float>(text)), std::bit_cast<std::uint32_t>(value)) << text;
    }
    // One writer for many, each again later and right after itself: a float written before has its
    // text copied, and floats whose bits collide must not get each other's text.
    std::vector<Json::ShortFloat> repeated;
    for (std::size_t i = 0; i < 20000; ++i) {
        repeated.push_back({floats[i]});
        repeated.push_back({floats[i]});
        repeated.push_back({floats[i / 2]});
    }
    EXPECT_EQ(Json::write(repeated), Json::dump(Json::encode(repeated)));
    EXPECT_EQ(Json::write(Json::ShortFloat{0.1f}), "0.1");
    EXPECT_EQ(Json::write(Json::ShortFloat{37654466560.0f}), "37654466560.0");
    EXPECT_EQ(Json::write(Json::ShortFloat{1200.0f}), "1200.0");
    EXPECT_EQ(Json::write(Json::ShortFloat{16777215.0f}), "16777215.0");
    EXPECT_EQ(Json::write(Json::ShortFloat{16777216.0f}), "16777216.0");
    EXPECT_EQ(Json::write(Json::ShortFloat{-12.75f}), "-12.75");
    EXPECT_EQ(Json::write(Json::ShortFloat{0.125f}), "0.125");
    EXPECT_EQ(Json::write(Json::ShortFloat{0x1p-14f}), "6.1035156e-05");
    EXPECT_EQ(Json::write(0.1f), "0.10000000149011612");
}

TEST(JsonWriter, AByteToEscapeIsFoundAtAnyPlace) {
    // Texts are scanned 16 bytes at a time and checked as UTF-8 on the way: one byte or sequence
    // that needs a look, alone or with a second escape a few bytes on (two in one block, or one in
    // each), at every place in texts of every length up to beyond two blocks.
    const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\xC3\xA9", "\xff",
                                    "\xE4\xBD\xA0", "\xF0\x9F\x98\x80", "\xE4\xBD", "\xF0\x9F\x98", "\x80",
                                    "\xED\xA0\x80", "\xC0\xAF"};
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (const std::string& special : specials) {
                for (const bool second : {false, true}) {
                    std::string text(length, 'a');
                    if (second) text[(place + 5) % length] = '\t';
                    text.replace(place, 1, special);
                    const std::string expected = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
                    EXPECT_EQ(Json::write(text), expected) << expected;
                    json object{{text, 1}};
                    EXPECT_EQ(Json::dump(object), object.dump(-1, ' ', false, json::error_handler_t::replace)) << expected;
                }
            }
        }
    }
}

TEST(JsonWriter, PunctuationIsTheCompactForm) {
    // Commas, colons and brackets at every depth, empty containers included, as the value tree's
    // own compact text has them.
    const char* const texts[] = {
        "[]", "{}", "[[]]", "[{}]", "{\"a\":[]}", "{\"a\":{}}", "[null,true,false,0,-1,\"x\"]",
        "[[],[1,[2,{}]],{\"a\":[],\"b\":[[3],[4,5]]}]",
        "{\"a\":{\"b\":{\"c\":[null,true,false]}},\"d\":[{\"e\":1},{\"f\":-2,\"g\":\"h\"}],\"i\":\"\"}"};
    for (const char* text : texts) {
        const json value = json::parse(text);
        EXPECT_EQ(Json::dump(value), value.dump()) << text;
        EXPECT_EQ(Json::dump(value), text);
    }
    Json::Writer writer;
    writer.startArray();
    writer.startObject();
    writer.key("a");
    writer.startArray();
    writer.startArray();
    writer.endArray();
    writer.integer(1);
    writer.endArray();
    writer.set("b", std::vector<std::string>{"c", "d"});
    writer.endObject();
    writer.startObjectInWrittenOrder();
    writer.set("z", true);
    writer.set("y", std::vector<double>{});
    writer.endObject();
    writer.null();
    writer.endArray();
    EXPECT_EQ(writer.take(), R"([{"a":[[],1],"b":["c","d"]},{"z":true,"y":[]},null])");
}

TEST(JsonWriter, ARecordGivesTheSameBytesOnBothPaths) {
    Reading reading{0.1 + 0.2, Instant(726000000.5), Mood::calm, {0.5f, -1e-7f}, {0.3f}, json{{"z", 1}, {"a", "\x01"}}};
    const std::string text = Json::write(reading);
    EXPECT_EQ(text, Json::dump(reading.toJson()));
    EXPECT_EQ(text, R"({"at":726000000.5,"extra":{"a":"\u0001","z":1},"level":0.30000000000000004,"mood":"calm",)"
                    R"("samples":[0.5,-1.0000000116860974e-07],"share":0.3})");
    const std::vector<Reading> list{reading, Reading{}};
    EXPECT_EQ(Json::write(list), Json::dump(Json::encode(list)));
}

TEST(JsonWriter, FailuresNameWhereTheyAre) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Reading reading;
        reading.samples = {1, static_cast<float>(bad)};
        const auto streamed = encodingFailure([&] { (void)Json::write(reading); });
        EXPECT_EQ(streamed.codingPath(), "samples[1]");
        const auto checked = encodingFailure([&] { Json::check(reading); });
        EXPECT_EQ(checked.codingPath(), "samples[1]");
        EXPECT_EQ(checked.description(), streamed.description());
        EXPECT_EQ(encodingFailure([&] { (void)Json::dump(reading.toJson()); }).codingPath(), "samples[1]");
        reading.samples.clear();
        reading.extra = json{{"deep", json::array({0, bad})}};
        EXPECT_EQ(encodingFailure([&] { (void)Json::write(reading); }).codingPath(), "extra.deep[1]");
        EXPECT_EQ(encodingFailure([&] { Json::check(reading); }).codingPath(), "extra.deep[1]");
        reading.extra = nullptr;
        reading.share = {static_cast<float>(bad)};
        EXPECT_EQ(encodingFailure([&] { (void)Json::write(reading); }).codingPath(), "share");
        EXPECT_EQ(encodingFailure([&] { Json::check(reading); }).codingPath(), "share");
        reading.share = {};
        EXPECT_NO_THROW(Json::check(reading));
    }
    Reading unlisted;
    unlisted.mood = Mood::busy;
    EXPECT_EQ(encodingFailure([&] { (void)Json::write(unlisted); }).codingPath(), "mood");
    EXPECT_EQ(encodingFailure([&] { Json::check(unlisted); }).codingPath(), "mood");
}

TEST(JsonWriter, KeysMustComeInAscendingOrderEachOnce) {
    struct Case {
        std::vector<std::string> keys;
        bool accepted;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, true},
        {{"B", "a", "b"}, true},  // byte order: upper case first
        {{"a", "a_b", "ab"}, true},
        {{"", "a"}, true},
        {{"caf\xC3\xA9", "cafe\xCC\x81"}, false},  // 0xC3 sorts after 'e'
        {{"b", "a"}, false},
        {{"a", "a"}, false},
        {{"x\x01", "x"}, false},
    };
    struct Keys {
        const std::vector<std::string>& keys;
        void writeJson(Json::Writer& writer) const {
            writer.startObject();
            for (const auto& key : keys) writer.set(key, 1);
            writer.endObject();
        }
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_EQ(Json::parse(Json::write(Keys{c.keys})).size(), c.keys.size());
            EXPECT_NO_THROW(Json::check(Keys{c.keys}));
        } else {
            EXPECT_THROW((void)Json::write(Keys{c.keys}), EncodingError) << c.keys.back();
            EXPECT_THROW(Json::check(Keys{c.keys}), EncodingError) << c.keys.back();
        }
    }
    // A check leaves the next writer on the thread writing.
    EXPECT_EQ(Json::write(Keys{cases[0].keys}), R"({"a":1,"b":1,"c":1})");
}

TEST(JsonWriter, KeysGivenAsLiteralsAreWrittenAndOrderedAsAnyKey) {
    // Keys of lengths around the edges of eight-byte words, up to and past the longest written in
    // fixed-size pieces, keys that tie in their first eight bytes, and keys with bytes to escape.
    const Members many{[](Json::Writer& w) {
        w.set("a", 1);
        w.set("abcdefg", 2);
        w.set("abcdefgh", 3);
        w.set("abcdefgh_", 4);
        w.set("abcdefghi", 5);
        w.set("abcdefghijklmnop", 6);
        w.set("abcdefghijklmnopq", 7);
        w.set("abcdefghijklmnopqrstuvwx", 8);
        w.set("abcdefghijklmnopqrstuvwxy", 9);
        w.set("b\"", 10);
        w.set("b\\", 11);
        w.set("caf\xC3\xA9", 12);
    }};
    const json tree = {
        {"a", 1},
        {"abcdefg", 2},
        {"abcdefgh", 3},
        {"abcdefgh_", 4},
        {"abcdefghi", 5},
        {"abcdefghijklmnop", 6},
        {"abcdefghijklmnopq", 7},
        {"abcdefghijklmnopqrstuvwx", 8},
        {"abcdefghijklmnopqrstuvwxy", 9},
        {"b\"", 10},
        {"b\\", 11},
        {"caf\xC3\xA9", 12},
    };
    EXPECT_EQ(Json::write(many), Json::dump(tree));
    EXPECT_NO_THROW(Json::check(many));

    const auto refused = [](const auto& members, const char* why) {
        EXPECT_THROW((void)Json::write(members), EncodingError) << why;
        EXPECT_THROW(Json::check(members), EncodingError) << why;
    };
    refused(Members{[](Json::Writer& w) { w.set("b", 1), w.set("a", 2); }}, "short keys out of order");
    refused(Members{[](Json::Writer& w) { w.set("abcdefgh", 1), w.set("abcdefg", 2); }}, "a prefix after its key");
    refused(Members{[](Json::Writer& w) { w.set("semantic_dom_identifier", 1), w.set("semantic_dom_classes", 2); }},
            "a tie in the first eight bytes");
    refused(Members{[](Json::Writer& w) { w.set("abcdefghijklmnopq", 1), w.set("abcdefghijklmnopq", 2); }},
            "a long key twice");
    refused(Members{[](Json::Writer& w) {
                w.set("abcdefghijklmnopqrstuvwxyz", 1);
                w.set("abcdefghijklmnopqrstuvwxy", 2);
            }},
            "keys past the longest written in pieces");
}

TEST(JsonWriter, AnObjectInWrittenOrderKeepsItsOrderWhileObjectsInsideStayAscending) {
    Json::Writer writer;
    writer.startObjectInWrittenOrder();
    writer.set("id", 1);
    writer.key("b");
    writer.startObject();
    writer.set("y", 1);
    writer.set("z", 2);
    writer.endObject();
    writer.set("a", "x");
    writer.endObject();
    EXPECT_EQ(writer.take(), R"({"id":1,"b":{"y":1,"z":2},"a":"x"})");

    Json::Writer nested;
    nested.startObjectInWrittenOrder();
    nested.key("b");
    nested.startObject();
    nested.set("z", 1);
    EXPECT_THROW(nested.set("y", 2), EncodingError);
}

TEST(JsonWriter, MisuseIsAProgrammingError) {
    const std::function<void(Json::Writer&)> misuses[] = {
        [](Json::Writer& w) { w.startObject(), w.integer(1); },
        [](Json::Writer& w) { w.startArray(), w.key("a"); },
        [](Json::Writer& w) { w.startObject(), w.key("a"), w.key("b"); },
        [](Json::Writer& w) { w.startObject(), w.endArray(); },
        [](Json::Writer& w) { w.startObject(), w.key("a"), w.endObject(); },
        [](Json::Writer& w) { w.integer(1), w.integer(2); },
        [](Json::Writer& w) { w.startArray(), (void)w.take(); },
        [](Json::Writer& w) { (void)w.take(); },
    };
    for (const auto& misuse : misuses) {
        Json::Writer writer;
        EXPECT_THROW(misuse(writer), std::logic_error);
    }
}
