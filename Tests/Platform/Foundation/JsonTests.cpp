#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/EncodingFailure.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

using namespace Platform;
using nlohmann::json;
using Kind = DecodingError::Kind;

namespace {

enum class Color { red, green, blue };

struct Marker {
    std::int32_t x = 0;
    std::optional<std::string> label;

    bool operator==(const Marker&) const = default;

    json toJson() const {
        json result = Json::object();
        Json::set(result, "x", x);
        Json::setOptional(result, "label", label);
        return result;
    }
    static Marker fromJson(const json& value) {
        return {Json::required<std::int32_t>(value, "x"), Json::optional<std::string>(value, "label")};
    }
};

struct Shape {
    std::vector<Marker> points;
    std::optional<Instant> at;
    std::optional<Color> color;

    bool operator==(const Shape&) const = default;

    json toJson() const {
        json result = Json::object();
        Json::set(result, "points", points);
        Json::setOptional(result, "at", at);
        Json::setOptional(result, "color", color);
        return result;
    }
    static Shape fromJson(const json& value) {
        return {Json::required<std::vector<Marker>>(value, "points"), Json::optional<Instant>(value, "at"),
                Json::optional<Color>(value, "color")};
    }
};

// Runs `body` and returns the DecodingError it throws; fails the test when it throws none.
DecodingError decodingFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "no DecodingError";
    return DecodingError(Kind::dataCorrupted, {}, "none");
}

using ::Testing::encodingFailure;

}  // namespace

template <>
struct Platform::Json::EnumText<Color> {
    static constexpr std::array cases{std::pair{Color::red, std::string_view("red")},
                                      std::pair{Color::green, std::string_view("green")}};
};

TEST(Json, InstantsRoundTripBitExactlyThroughText) {
    const double values[] = {0.1 + 0.2,
                             726000000.123456789,
                             -0.0,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             Instant::distantPast().secondsSinceReference,
                             std::nextafter(726000000.0, 0.0)};
    for (double value : values) {
        std::string text = Json::dump(Json::encode(Instant(value)));
        Instant back = Json::decode<Instant>(Json::parse(text));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.secondsSinceReference), std::bit_cast<std::uint64_t>(value))
            << text;
    }
    // The written text is the shortest that reads back to the same double.
    EXPECT_EQ(Json::dump(Json::encode(Instant(1.5))), "1.5");
    EXPECT_EQ(Json::dump(Json::encode(Instant(0.1))), "0.1");
    EXPECT_EQ(Json::dump(Json::encode(Instant(726000000.123456789))), "726000000.1234568");
    EXPECT_EQ(Json::dump(Json::encode(Instant(2.0))), "2.0");
    // Integer JSON numbers are instants too.
    EXPECT_EQ(Json::decode<Instant>(Json::parse("40")), Instant(40));
}

TEST(Json, IntegersAreRangeCheckedAndNeverFractional) {
    struct Case {
        const char* text;
        std::function<void(const json&)> read;
        std::optional<Kind> failure;
    };
    auto as = [](auto sample) {
        return [](const json& value) { (void)Json::decode<decltype(sample)>(value); };
    };
    const Case cases[] = {
        {"255", as(std::uint8_t{}), std::nullopt},
        {"300", as(std::uint8_t{}), Kind::dataCorrupted},
        {"-1", as(std::uint8_t{}), Kind::dataCorrupted},
        {"-128", as(std::int8_t{}), std::nullopt},
        {"40000", as(std::int16_t{}), Kind::dataCorrupted},
        {"-40000", as(std::int16_t{}), Kind::dataCorrupted},
        {"65535", as(std::uint16_t{}), std::nullopt},
        {"2147483648", as(std::int32_t{}), Kind::dataCorrupted},
        {"4294967295", as(std::uint32_t{}), std::nullopt},
        {"-9223372036854775808", as(std::int64_t{}), std::nullopt},
        {"9223372036854775807", as(std::int64_t{}), std::nullopt},
        {"9223372036854775808", as(std::int64_t{}), Kind::dataCorrupted},
        {"18446744073709551615", as(std::uint64_t{}), std::nullopt},
        {"18446744073709551616", as(std::uint64_t{}), Kind::typeMismatch},
        {"3.5", as(std::int64_t{}), Kind::typeMismatch},
        {"3.0", as(std::int64_t{}), Kind::typeMismatch},
        {"3e0", as(std::int32_t{}), Kind::typeMismatch},
        {"\"3\"", as(std::int32_t{}), Kind::typeMismatch},
        {"true", as(std::int32_t{}), Kind::typeMismatch},
        {"1", as(bool{}), Kind::typeMismatch},
        {"1e40", as(float{}), Kind::dataCorrupted},
        {"3", as(double{}), std::nullopt},
        {"\"3\"", as(double{}), Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        json value = Json::parse(c.text);
        if (c.failure) {
            EXPECT_EQ(decodingFailure([&] { c.read(value); }).kind(), *c.failure) << c.text;
        } else {
            EXPECT_NO_THROW(c.read(value)) << c.text;
        }
    }
    EXPECT_EQ(Json::decode<std::int64_t>(Json::parse("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Json::decode<std::uint8_t>(Json::parse("255")), 255);
}

TEST(Json, UnsignedValuesAbove2To53AreExactBothWays) {
    for (std::uint64_t value : {(1ull << 53) + 1, 18446744073709551615ull, 12345678901234567891ull}) {
        json object = Json::object();
        Json::set(object, "contentHash", value);
        std::string text = Json::dump(object);
        EXPECT_EQ(text, "{\"contentHash\":" + std::to_string(value) + "}");
        EXPECT_EQ(Json::required<std::uint64_t>(Json::parse(text), "contentHash"), value);
    }
}

TEST(Json, FloatsRoundTripExactly) {
    for (float value : {0.1f, 1.0f / 3.0f, std::numeric_limits<float>::max(), -0.75f}) {
        float back = Json::decode<float>(Json::parse(Json::dump(Json::encode(value))));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value));
    }
}

TEST(Json, NonFiniteNumbersAreNeverWritten) {
    const double nonFinite[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
    for (double value : nonFinite) {
        EXPECT_THROW(Json::number(value), EncodingError);
        EXPECT_EQ(encodingFailure([&] { (void)Json::encode(Instant(value)); }).code(), 0);

        json object = Json::object();
        EXPECT_EQ(encodingFailure([&] { Json::set(object, "confidence", value); }).codingPath(), "confidence");
        EXPECT_FALSE(object.contains("confidence"));

        EXPECT_EQ(encodingFailure([&] { (void)Json::encode(std::vector<float>{1.0f, static_cast<float>(value)}); })
                      .codingPath(),
                  "[1]");

        // A value that reached the tree without the helpers is caught when the whole is written.
        json nested = {{"ok", 1.5}, {"players", json::array({json::object(), {{"position", value}}})}};
        auto error = encodingFailure([&] { (void)Json::dump(nested); });
        EXPECT_EQ(error.codingPath(), "players[1].position");
        EXPECT_EQ(error.domain(), "Platform.EncodingError");
    }
}

TEST(Json, RequiredAndOptionalKeys) {
    struct Case {
        const char* text;
        std::optional<Kind> requiredFailure;  // none: reads 7
        std::optional<Kind> optionalFailure;  // none: reads as given by `optionalValue`
        std::optional<int> optionalValue;
    };
    const Case cases[] = {
        {R"({"n": 7})", std::nullopt, std::nullopt, 7},
        {R"({})", Kind::keyNotFound, std::nullopt, std::nullopt},
        {R"({"n": null})", Kind::valueNotFound, std::nullopt, std::nullopt},
        {R"({"n": "7"})", Kind::typeMismatch, Kind::typeMismatch, std::nullopt},
        {R"({"n": 7.5})", Kind::typeMismatch, Kind::typeMismatch, std::nullopt},
        {R"({"n": [7]})", Kind::typeMismatch, Kind::typeMismatch, std::nullopt},
        {R"({"N": 7, "other": true})", Kind::keyNotFound, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        json value = Json::parse(c.text);
        if (c.requiredFailure) {
            auto error = decodingFailure([&] { (void)Json::required<int>(value, "n"); });
            EXPECT_EQ(error.kind(), *c.requiredFailure) << c.text;
            EXPECT_EQ(error.codingPath(), "n") << c.text;
        } else {
            EXPECT_EQ(Json::required<int>(value, "n"), 7);
        }
        if (c.optionalFailure) {
            EXPECT_EQ(decodingFailure([&] { (void)Json::optional<int>(value, "n"); }).kind(), *c.optionalFailure)
                << c.text;
        } else {
            EXPECT_EQ(Json::optional<int>(value, "n"), c.optionalValue) << c.text;
        }
    }
    // Reading keys of something that is not an object is a type mismatch.
    EXPECT_EQ(decodingFailure([] { (void)Json::required<int>(json::array(), "n"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingFailure([] { (void)Json::optional<int>(json(3), "n"); }).kind(), Kind::typeMismatch);
}

TEST(Json, RecordsRoundTripAndFailWholeWithThePath) {
    Shape shape{{{1, "a"}, {-2, std::nullopt}}, Instant(726000000.5), Color::green};
    std::string text = Json::dump(shape.toJson());
    EXPECT_EQ(text, R"({"at":726000000.5,"color":"green","points":[{"label":"a","x":1},{"x":-2}]})");
    EXPECT_EQ(Json::decode<Shape>(Json::parse(text)), shape);

    // Absent optionals are left out; null reads as absent; unknown keys are ignored.
    EXPECT_EQ(Json::dump(Shape{}.toJson()), R"({"points":[]})");
    EXPECT_EQ(Json::decode<Shape>(Json::parse(R"({"points":[],"at":null,"extra":1})")), Shape{});

    struct Case {
        const char* text;
        Kind kind;
        const char* path;
    };
    const Case cases[] = {
        {R"({"points":[{"x":1},{"x":"2"}]})", Kind::typeMismatch, "points[1].x"},
        {R"({"points":[{"x":1},{}]})", Kind::keyNotFound, "points[1].x"},
        {R"({"points":[{"x":1,"label":5}]})", Kind::typeMismatch, "points[0].label"},
        {R"({"points":[3]})", Kind::typeMismatch, "points[0]"},
        {R"({"points":{}})", Kind::typeMismatch, "points"},
        {R"({"points":[],"color":"Green"})", Kind::dataCorrupted, "color"},
        {R"({"points":[],"at":"2023-11-14T22:13:20Z"})", Kind::typeMismatch, "at"},
    };
    for (const auto& c : cases) {
        auto error = decodingFailure([&] { (void)Json::decode<Shape>(Json::parse(c.text)); });
        EXPECT_EQ(error.kind(), c.kind) << c.text;
        EXPECT_EQ(error.codingPath(), c.path) << c.text;
    }
}

TEST(Json, TextEnumerations) {
    EXPECT_EQ(Json::encode(Color::red), json("red"));
    EXPECT_EQ(Json::decode<Color>(json("green")), Color::green);
    EXPECT_EQ(Json::enumFromText<Color>("RED"), std::nullopt);
    EXPECT_EQ(decodingFailure([] { (void)Json::decode<Color>(json("blue")); }).kind(), Kind::dataCorrupted);
    // A value the table does not list has no text to write.
    EXPECT_THROW((void)Json::encode(Color::blue), EncodingError);
}

TEST(Json, EnumerationCasesWithValues) {
    EXPECT_EQ(Json::dump(Json::enumCase("gap", 3, std::string("sleep"))), R"({"gap":{"_0":3,"_1":"sleep"}})");
    EXPECT_EQ(Json::dump(Json::enumCase("idle")), R"({"idle":{}})");
    EXPECT_EQ(Json::dump(Json::enumCase("at", std::optional<int>(), Instant(1.5))), R"({"at":{"_1":1.5}})");
    EXPECT_EQ(encodingFailure([] { (void)Json::enumCase("at", 1, std::nan("")); }).codingPath(), "at._1");

    json value = Json::parse(R"({"gap":{"_0":3,"_1":"sleep"}})");
    Json::Case c = Json::readCase(value);
    EXPECT_EQ(c.name(), "gap");
    EXPECT_EQ(c.value<int>(0), 3);
    EXPECT_EQ(c.value<std::string>(1), "sleep");
    EXPECT_EQ(c.optionalValue<int>(2), std::nullopt);
    auto missing = decodingFailure([&] { (void)c.value<int>(2); });
    EXPECT_EQ(missing.kind(), Kind::keyNotFound);
    EXPECT_EQ(missing.codingPath(), "gap._2");
    auto unknown = decodingFailure([&] { c.unknown(); });
    EXPECT_EQ(unknown.kind(), Kind::dataCorrupted);
    EXPECT_EQ(unknown.codingPath(), "gap");

    struct Bad {
        const char* text;
        Kind kind;
    };
    const Bad bad[] = {
        {"{}", Kind::dataCorrupted},
        {R"({"a":{},"b":{}})", Kind::dataCorrupted},
        {R"({"a":1})", Kind::typeMismatch},
        {R"(["a"])", Kind::typeMismatch},
        {R"("a")", Kind::typeMismatch},
    };
    for (const auto& b : bad)
        EXPECT_EQ(decodingFailure([&] { (void)Json::readCase(Json::parse(b.text)); }).kind(), b.kind) << b.text;
}

TEST(Json, EnumerationCaseAmongKnownNames) {
    // Keys that name no case are ignored; the carried values are read as usual.
    json value = Json::parse(R"({"note":1,"exit":{"_0":74,"extra":true}})");
    Json::Case c = Json::readCase(value, {"launch", "exit"});
    EXPECT_EQ(c.name(), "exit");
    EXPECT_EQ(c.value<int>(0), 74);

    struct Bad {
        const char* text;
        std::string path;
    };
    const Bad bad[] = {
        {"{}", ""},
        {R"({"other":{}})", ""},
        {R"({"launch":{},"exit":{}})", ""},
        {R"({"exit":1})", "exit"},
        {R"(["exit"])", ""},
    };
    for (const auto& b : bad) {
        auto failure = decodingFailure([&] { (void)Json::readCase(Json::parse(b.text), {"launch", "exit"}); });
        EXPECT_EQ(failure.kind(), Kind::typeMismatch) << b.text;
        EXPECT_EQ(failure.codingPath(), b.path) << b.text;
    }
    auto twoKeys = decodingFailure([] { (void)Json::readCase(Json::parse(R"({"launch":{},"exit":{}})"), {"launch", "exit"}); });
    EXPECT_EQ(twoKeys.description(), "Invalid number of keys found, expected one.");
}

TEST(Json, DumpSortsKeysAtEveryLevel) {
    json value = Json::object();
    Json::set(value, "zeta", 1);
    Json::set(value, "alpha", json{{"b", 2}, {"a", 1}, {"B", 0}});
    Json::set(value, "mid", std::vector<json>{json{{"y", 1}, {"x", 2}}});
    EXPECT_EQ(Json::dump(value), R"({"alpha":{"B":0,"a":1,"b":2},"mid":[{"x":2,"y":1}],"zeta":1})");
    EXPECT_EQ(Json::dump(Json::parse(R"({"b":1, "a":{"d":true,"c":null}})")), R"({"a":{"c":null,"d":true},"b":1})");
}

namespace {

// A record whose written form fixes its key order, holding one with a sorted form.
struct Ordered {
    Instant at;
    double share = 0;
    std::optional<Marker> point;
    std::vector<Marker> points;

    nlohmann::ordered_json toJson() const {
        nlohmann::ordered_json result = nlohmann::ordered_json::object();
        Json::set(result, "zeta", at);
        Json::set(result, "share", share);
        Json::setOptional(result, "point", point);
        Json::set(result, "points", points);
        return result;
    }
};

struct Holder {
    std::vector<Ordered> items;

    nlohmann::ordered_json toJson() const {
        nlohmann::ordered_json result = nlohmann::ordered_json::object();
        Json::set(result, "items", items);
        Json::set(result, "count", items.size());
        return result;
    }
};

}  // namespace

TEST(Json, OrderedObjectsKeepTheirKeyOrderAndRefuseNonFiniteNumbers) {
    Ordered plain{Instant(0.1), 2.0, Marker{3, "c"}, {Marker{4, std::nullopt}}};
    // Keys of the ordered record as set, at every level; inner sorted records stay sorted; numbers as
    // the sorted form writes them.
    EXPECT_EQ(Json::dump(Holder{{plain}}.toJson()),
              R"({"items":[{"zeta":0.1,"share":2.0,"point":{"label":"c","x":3},"points":[{"x":4}]}],"count":1})");
    // The same values in the sorted form, and read back from either text alike.
    EXPECT_EQ(Json::dump(json(plain.toJson())), R"({"point":{"label":"c","x":3},"points":[{"x":4}],"share":2.0,"zeta":0.1})");
    EXPECT_EQ(Json::parse(Json::dump(plain.toJson())), json(plain.toJson()));

    for (double value : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Ordered broken = plain;
        broken.share = value;
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        EXPECT_EQ(encodingFailure([&] { Json::set(object, "item", broken); }).codingPath(), "item.share");
        EXPECT_FALSE(object.contains("item"));
        // A value that reached the tree without the helpers is caught when the whole is written.
        nlohmann::ordered_json nested = Holder{{plain}}.toJson();
        nested["items"][0]["share"] = value;
        EXPECT_EQ(encodingFailure([&] { (void)Json::dump(nested); }).codingPath(), "items[0].share");
    }

    // The streaming writer writes an ordered tree as dump does.
    Json::Writer writer;
    writer.json(Holder{{plain}}.toJson());
    EXPECT_EQ(writer.take(), Json::dump(Holder{{plain}}.toJson()));
}

TEST(Json, TextThatIsNotUtf8) {
    // Writing replaces bad bytes; reading refuses them.
    EXPECT_EQ(Json::dump(json("a\xff" "b")), "\"a\xEF\xBF\xBD" "b\"");
    EXPECT_EQ(decodingFailure([] { (void)Json::parse("\"a\xff\""); }).kind(), Kind::dataCorrupted);
    EXPECT_EQ(Json::decode<std::string>(Json::parse("\"caf\xC3\xA9 \\u00e9\"")), "caf\xC3\xA9 \xC3\xA9");
}

TEST(Json, ParseFailuresAreDataCorrupted) {
    const char* bad[] = {"", "{", "[1,]", "{\"a\":1,}", "NaN", "1e400", "[1] x", "// c\n1", "'a'"};
    for (const char* text : bad) {
        auto error = decodingFailure([&] { (void)Json::parse(text); });
        EXPECT_EQ(error.kind(), Kind::dataCorrupted) << text;
        EXPECT_EQ(error.domain(), "Platform.DecodingError");
        EXPECT_EQ(error.code(), 3);
    }
    std::string deepest = std::string(Json::maximumDepth, '[') + std::string(Json::maximumDepth, ']');
    EXPECT_NO_THROW((void)Json::parse(deepest));
    EXPECT_EQ(decodingFailure([&] { (void)Json::parse("[" + deepest + "]"); }).kind(), Kind::dataCorrupted);
}

TEST(Json, ErrorCodesFollowDeclarationOrder) {
    const std::pair<Kind, int> codes[] = {
        {Kind::keyNotFound, 0}, {Kind::typeMismatch, 1}, {Kind::valueNotFound, 2}, {Kind::dataCorrupted, 3}};
    for (auto [kind, code] : codes) EXPECT_EQ(DecodingError(kind, CodingPath("k"), "d").code(), code);
    DecodingError error(Kind::keyNotFound, CodingPath("x").within(CodingPath::index(2)).within(CodingPath("events")),
                        "No value");
    EXPECT_EQ(error.codingPath(), "events[2].x");
    EXPECT_STREQ(error.what(), "No value (at events[2].x)");
}

TEST(Json, RecordsUsingRawAccessFailAsDecodingErrors) {
    struct Raw {
        static Raw fromJson(const json& value) {
            (void)value.at("missing");
            return {};
        }
    };
    EXPECT_EQ(decodingFailure([] { (void)Json::required<Raw>(json{{"r", json::object()}}, "r"); }).codingPath(), "r");
}

TEST(Json, ObjectReaderFindsKeysAskedInAnyOrder) {
    const json object = Json::parse(R"({"a":1,"c":null,"d":"x","f":[2]})");
    Json::ObjectReader members(object);
    EXPECT_EQ(members.required<int>("a"), 1);
    EXPECT_EQ(members.optional<int>("b"), std::nullopt);
    EXPECT_EQ(members.optional<int>("c"), std::nullopt);
    EXPECT_EQ(members.required<std::vector<int>>("f"), std::vector<int>{2});
    // Asked again, and before keys already passed.
    EXPECT_EQ(members.required<std::string>("d"), "x");
    EXPECT_EQ(members.required<int>("a"), 1);
    EXPECT_EQ(decodingFailure([&] { (void)members.required<int>("c"); }).kind(), Kind::valueNotFound);
    auto missing = decodingFailure([&] { (void)members.required<int>("e"); });
    EXPECT_EQ(missing.kind(), Kind::keyNotFound);
    EXPECT_EQ(missing.codingPath(), "e");
    auto mistyped = decodingFailure([&] { (void)members.required<std::vector<std::string>>("f"); });
    EXPECT_EQ(mistyped.codingPath(), "f[0]");
    EXPECT_EQ(decodingFailure([] { (void)Json::ObjectReader(json::array()); }).kind(), Kind::typeMismatch);
}

TEST(Json, ObjectBuilderAndSetKeepEveryKeyInAnyOrder) {
    Json::ObjectBuilder members;
    members.set("m", 1);
    members.set("z", 2);
    members.set("a", 3);
    members.set("m", 4);
    members.setOptional("q", std::optional<int>());
    EXPECT_EQ(Json::dump(members.take()), R"({"a":3,"m":4,"z":2})");
    json null;
    Json::set(null, "k", true);
    EXPECT_EQ(Json::dump(null), R"({"k":true})");
    json array = json::array();
    EXPECT_THROW(Json::set(array, "k", 1), json::exception);
}
