#include "Platform/Foundation/JsonReader.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/Text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace Platform;
using Kind = DecodingError::Kind;

namespace {

// A record with both forms, written and read through the same members, as bulk records are.
struct Point {
    std::int32_t x = 0;
    std::optional<std::string> label;
    std::vector<std::uint8_t> tags;

    bool operator==(const Point&) const = default;

    template <class Members>
    static Point readMembers(Members& members) {
        Point point;
        point.label = members.template optional<std::string>("label");
        point.tags = members.template required<std::vector<std::uint8_t>>("tags");
        point.x = members.template required<std::int32_t>("x");
        return point;
    }

    nlohmann::json toJson() const {
        nlohmann::json result = Json::object();
        Json::setOptional(result, "label", label);
        Json::set(result, "tags", tags);
        Json::set(result, "x", x);
        return result;
    }
    static Point fromJson(const nlohmann::json& value) {
        Json::ObjectReader members(value);
        return readMembers(members);
    }
    void writeJson(Json::Writer& writer) const {
        writer.startObject();
        writer.setOptional("label", label);
        writer.set("tags", tags);
        writer.set("x", x);
        writer.endObject();
    }
    static Point readJson(Json::Reader& reader) {
        auto members = reader.object();
        return readMembers(members);
    }
};

// What reading a text gave: the value in its written form, or the failure.
struct Outcome {
    std::string value;
    std::optional<Kind> kind;
    std::string path;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (!outcome.kind) return out << "value " << outcome.value;
    return out << "failure " << static_cast<int>(*outcome.kind) << " at \"" << outcome.path << "\"";
}

template <class T>
std::string written(const T& value) {
    return Json::dump(Json::encode(value));
}

template <class Read>
Outcome outcomeOf(Read&& read) {
    try {
        return {read(), std::nullopt, {}};
    } catch (const DecodingError& error) {
        return {{}, error.kind(), error.codingPath()};
    }
}

// Through the value tree: Json::parse, then Json::decode.
template <class T>
Outcome viaTree(const std::string& text) {
    return outcomeOf([&] { return written(Json::decode<T>(Json::parse(text))); });
}

// Through the streaming reader.
template <class T>
Outcome viaStream(const std::string& text) {
    return outcomeOf([&] { return written(Json::read<T>(text)); });
}

struct Rule {
    const char* rule;
    std::string text;
    Outcome (*tree)(const std::string&);
    Outcome (*stream)(const std::string&);
    Outcome expected;
};

template <class T>
Rule rule(const char* name, std::string text, Outcome expected) {
    return {name, std::move(text), &viaTree<T>, &viaStream<T>, std::move(expected)};
}

Outcome value(std::string text) { return {std::move(text), std::nullopt, {}}; }
Outcome failure(Kind kind, std::string path = {}) { return {{}, kind, std::move(path)}; }

std::string nested(int depth, bool objects) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += objects ? "{\"k\":" : "[";
    text += "1";
    for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
    return text;
}

// The coding path of the innermost value of nested(depth, objects).
std::string nestedPath(int depth, bool objects) {
    std::string path;
    for (int i = 0; i < depth; ++i) path += objects ? (i == 0 ? "k" : ".k") : "[0]";
    return path;
}

using std::string_literals::operator""s;

// The rules every JSON text read by the system follows, whichever reader reads it.
const std::vector<Rule>& rules() {
    using J = nlohmann::json;
    static const std::vector<Rule> table = {
        // Keys: each once per object, wherever the object is and whether or not anyone reads it.
        rule<J>("repeated key", R"({"a":1,"a":2})", failure(Kind::dataCorrupted, "a")),
        rule<J>("repeated key, keys out of order", R"({"b":1,"a":2,"b":3})", failure(Kind::dataCorrupted, "b")),
        rule<J>("repeated key deep inside", R"({"x":[{"b":1},{"c":1,"c":2}]})",
                failure(Kind::dataCorrupted, "x[1].c")),
        rule<J>("repeated empty key", R"({"":1,"":2})", failure(Kind::dataCorrupted, "")),
        rule<Point>("repeated key in a member nobody reads", R"({"junk":{"q":1,"q":2},"tags":[],"x":1})",
                    failure(Kind::dataCorrupted, "junk.q")),
        rule<Point>("repeated key of a record", R"({"tags":[],"x":1,"x":1})", failure(Kind::dataCorrupted, "x")),
        rule<J>("same key in two objects", R"({"a":{"k":1},"b":{"k":2}})", value(R"({"a":{"k":1},"b":{"k":2}})")),
        rule<J>("keys in any order", R"({"b":1,"a":2})", value(R"({"a":2,"b":1})")),

        // Nesting: at most 512 levels of arrays and objects.
        rule<J>("512 levels of arrays", nested(512, false), value(nested(512, false))),
        rule<J>("513 levels of arrays", nested(513, false), failure(Kind::dataCorrupted, nestedPath(512, false))),
        rule<J>("512 levels of objects", nested(512, true), value(nested(512, true))),
        rule<J>("513 levels of objects", nested(513, true), failure(Kind::dataCorrupted, nestedPath(512, true))),

        // UTF-8: every text valid, escapes included.
        rule<J>("invalid byte in a string", "[\"a\xff\"]", failure(Kind::dataCorrupted, "[0]")),
        rule<J>("invalid byte in a key", "{\"k\xc3\":1}", failure(Kind::dataCorrupted, "k\xEF\xBF\xBD")),
        rule<J>("overlong form", "\"\xc0\x80\"", failure(Kind::dataCorrupted)),
        rule<J>("overlong three-byte form", "\"\xe0\x80\xaf\"", failure(Kind::dataCorrupted)),
        rule<J>("encoded surrogate", "\"\xed\xa0\x80\"", failure(Kind::dataCorrupted)),
        rule<J>("beyond U+10FFFF", "\"\xf4\x90\x80\x80\"", failure(Kind::dataCorrupted)),
        rule<J>("cut sequence", "\"\xe4\xbd\"", failure(Kind::dataCorrupted)),
        rule<J>("lone continuation byte", "\"\x80\"", failure(Kind::dataCorrupted)),
        rule<J>("escaped lone low surrogate", R"("\udc00")", failure(Kind::dataCorrupted)),
        rule<J>("escaped lone high surrogate", R"("\ud800")", failure(Kind::dataCorrupted)),
        rule<J>("escaped high surrogate before a letter", R"("\ud800\u0041")", failure(Kind::dataCorrupted)),
        rule<J>("escaped surrogate pair", R"("\ud83d\ude00")", value("\"\xF0\x9F\x98\x80\"")),
        rule<J>("valid multi-byte text", "\"caf\xC3\xA9 \xE4\xBD\xA0 \xF0\x9F\x98\x80\"",
                value("\"caf\xC3\xA9 \xE4\xBD\xA0 \xF0\x9F\x98\x80\"")),
        rule<J>("escaped NUL", R"("a\u0000b")", value(R"("a\u0000b")")),

        // One value with only white space around it.
        rule<J>("white space around", " \t\r\n[1] \t\r\n", value("[1]")),
        rule<J>("text after the value", "[1] x", failure(Kind::dataCorrupted)),
        rule<J>("second value", "123 456", failure(Kind::dataCorrupted)),
        rule<J>("second object", "{} {}", failure(Kind::dataCorrupted)),
        rule<J>("NUL after the value", "123\0abc"s, failure(Kind::dataCorrupted)),
        rule<J>("NUL at the end", "123\0"s, failure(Kind::dataCorrupted)),
        rule<J>("NUL in the white space after the value", "[1] \0 "s, failure(Kind::dataCorrupted)),
        rule<J>("NUL inside an object", "{\"a\":\0 1}"s, failure(Kind::dataCorrupted)),
        rule<J>("NUL inside a string", "\"a\0b\""s, failure(Kind::dataCorrupted)),
        rule<J>("byte order mark", "\xEF\xBB\xBF[1]", failure(Kind::dataCorrupted)),
        rule<J>("empty text", "", failure(Kind::dataCorrupted)),
        rule<J>("only white space", " \n ", failure(Kind::dataCorrupted)),
        rule<J>("form feed is not white space", "\f1", failure(Kind::dataCorrupted)),

        // Grammar: nothing beyond JSON.
        rule<J>("comment", "// c\n1", failure(Kind::dataCorrupted)),
        rule<J>("single quotes", "'a'", failure(Kind::dataCorrupted)),
        rule<J>("trailing comma in an array", "[1,]", failure(Kind::dataCorrupted)),
        rule<J>("trailing comma in an object", R"({"a":1,})", failure(Kind::dataCorrupted)),
        rule<J>("unquoted key", "{a:1}", failure(Kind::dataCorrupted)),
        rule<J>("raw control character in a string", "\"a\tb\"", failure(Kind::dataCorrupted)),
        // Far enough into a long string that the scan has left its first block behind.
        rule<J>("raw control byte late in a long string", "\"" + std::string(40, 'x') + "\x1F\"", failure(Kind::dataCorrupted)),
        rule<J>("raw 0x1A late in a long string", "[\"" + std::string(37, 'x') + "\x1A\"]", failure(Kind::dataCorrupted)),
        rule<J>("NaN", "NaN", failure(Kind::dataCorrupted)),
        rule<J>("Infinity", "-Infinity", failure(Kind::dataCorrupted)),
        rule<J>("leading zero", "01", failure(Kind::dataCorrupted)),
        rule<J>("plus sign", "+1", failure(Kind::dataCorrupted)),
        rule<J>("no digit before the point", ".5", failure(Kind::dataCorrupted)),
        rule<J>("no digit after the point", "1.", failure(Kind::dataCorrupted)),
        rule<J>("hexadecimal", "0x10", failure(Kind::dataCorrupted)),
        rule<J>("unclosed", "{\"a\":[1", failure(Kind::dataCorrupted)),

        // Numbers: within the range of a double; full precision.
        rule<J>("beyond the double range", "1e400", failure(Kind::dataCorrupted)),
        rule<J>("beyond the double range, negative", "[-1e400]", failure(Kind::dataCorrupted)),
        rule<J>("beyond the double range by its digits", "[1,10e308]", failure(Kind::dataCorrupted, "[1]")),
        rule<J>("below the smallest double", "1e-400", value("0.0")),
        rule<J>("below the smallest double, negative", "-1e-400", value("-0.0")),
        rule<double>("shortest double text", "0.1", value("0.1")),
        rule<double>("17 digits", "726000000.1234568", value("726000000.1234568")),
        rule<double>("smallest normal double", "2.2250738585072014e-308", value("2.2250738585072014e-308")),
        rule<double>("smallest subnormal double", "4.9e-324", value("5e-324")),
        rule<double>("largest double", "1.7976931348623157e308", value("1.7976931348623157e+308")),
        rule<double>("many digits round once", "0.30000000000000004441", value("0.30000000000000004")),
        rule<double>("integer beyond 64 bits", "18446744073709551616", value("1.8446744073709552e+19")),
        rule<double>("integer as double", "3", value("3.0")),
        rule<double>("negative zero integer", "-0", value("0.0")),
        rule<double>("negative zero", "-0.0", value("-0.0")),
        rule<double>("text is no number", R"("3")", failure(Kind::typeMismatch)),
        rule<float>("largest float", "3.4028234663852886e38", value("3.4028234663852886e+38")),
        rule<float>("beyond the float range", "1e40", failure(Kind::dataCorrupted)),

        // Numbers of up to 18 digits without an exponent, and those just past them.
        rule<std::int64_t>("18 digits", "123456789012345678", value("123456789012345678")),
        rule<std::vector<std::int64_t>>("18 and 19 digits", "[-123456789012345678,1234567890123456789]",
                                        value("[-123456789012345678,1234567890123456789]")),
        rule<std::vector<double>>("fractions of 18 digits and past 2^53",
                                  "[12345678.9012345678,0.12345678901234567,9007199254740993.5,-0.5,0.0]",
                                  value("[12345678.901234567,0.12345678901234566,9.007199254740994e+15,-0.5,0.0]")),
        rule<std::vector<double>>("a number right before the next", "[1.5,2,-3.25]", value("[1.5,2.0,-3.25]")),
        rule<J>("leading zero before a fraction", "[00.5]", failure(Kind::dataCorrupted)),
        rule<J>("minus alone", "[-]", failure(Kind::dataCorrupted)),
        rule<J>("second point", "[1.5.2]", failure(Kind::dataCorrupted)),
        rule<J>("exponent after a short fraction", "[2.5e1]", value("[25.0]")),

        // Where the reader's own pass leaves a text to the parser, and where it does not.
        rule<J>("white space around every token", " { \"a\" : [ 1 , true , null , \"s\" ] , \"b\" : { } } ",
                value(R"({"a":[1,true,null,"s"],"b":{}})")),
        rule<J>("exponents up to 308", "[1e308,1.5E0308,2e-5]", value("[1e+308,1.5e+308,2e-05]")),
        rule<J>("exponent past 308, which the parser refuses", "[1e309]", failure(Kind::dataCorrupted)),
        rule<J>("exponent past 308 beyond the double range", "[1.5e309]", failure(Kind::dataCorrupted, "[0]")),
        rule<J>("long negative exponent", "[-1e-99999]", value("[-0.0]")),
        rule<J>("integer of 301 digits", "[1" + std::string(300, '0') + "]", value("[1e+300]")),
        rule<J>("integer of 401 digits", "[1" + std::string(400, '0') + "]", failure(Kind::dataCorrupted)),
        rule<J>("exponent without digits", "[1e+]", failure(Kind::dataCorrupted)),

        // Strings: an escape past the first block, and keys written with escapes.
        rule<J>("escape after 20 plain bytes", "\"" + std::string(20, 'x') + "\\n\"",
                value("\"" + std::string(20, 'x') + "\\n\"")),
        rule<J>("key with an escape", R"({"a\u0062":1})", value(R"({"ab":1})")),
        rule<J>("key repeated through an escape", R"({"ab":1,"a\u0062":2})", failure(Kind::dataCorrupted, "ab")),
        rule<J>("unclosed plain string", "[\"abc", failure(Kind::dataCorrupted)),
        rule<J>("every short escape", R"("a\"b\\c\/d\be\ff\ng\rh\ti")", value(R"("a\"b\\c/d\be\ff\ng\rh\ti")")),
        rule<J>("short escapes across blocks", "\"" + std::string(30, 'x') + "\\t" + std::string(20, 'y') + "\\\\\"",
                value("\"" + std::string(30, 'x') + "\\t" + std::string(20, 'y') + "\\\\\"")),
        rule<J>("short escapes in a key", R"({"k\n\t":1})", value(R"({"k\n\t":1})")),
        rule<J>("key repeated through a short escape", R"({"a/":1,"a\/":2})", failure(Kind::dataCorrupted, "a/")),
        rule<J>("short escape, then \\u", R"(["a\nb\u0063"])", value(R"(["a\nbc"])")),
        rule<J>("short escape, then a bad escape", R"(["a\nb\x"])", failure(Kind::dataCorrupted)),
        rule<J>("short escape, then a control byte", "[\"a\\n\x01\"]", failure(Kind::dataCorrupted)),
        rule<J>("short escape, then UTF-8", "\"\\n\xC3\xA9\"", value("\"\\n\xC3\xA9\"")),
        rule<J>("short escape, then a bad byte", "[\"\\n\xff\"]", failure(Kind::dataCorrupted, "[0]")),
        rule<J>("short escape at the text's end", "[\"a\\n", failure(Kind::dataCorrupted)),

        // Integers: only from integer numbers, within the type's range, exact over 64 bits.
        rule<std::int64_t>("fraction", "3.5", failure(Kind::typeMismatch)),
        rule<std::int64_t>("integral fraction", "3.0", failure(Kind::typeMismatch)),
        rule<std::int32_t>("exponent", "3e0", failure(Kind::typeMismatch)),
        rule<std::int32_t>("negative zero as integer", "-0", value("0")),
        rule<std::uint8_t>("largest uint8", "255", value("255")),
        rule<std::uint8_t>("beyond uint8", "300", failure(Kind::dataCorrupted)),
        rule<std::uint8_t>("negative for unsigned", "-1", failure(Kind::dataCorrupted)),
        rule<std::int16_t>("below int16", "-40000", failure(Kind::dataCorrupted)),
        rule<std::uint64_t>("largest uint64", "18446744073709551615", value("18446744073709551615")),
        rule<std::uint64_t>("beyond uint64", "18446744073709551616", failure(Kind::typeMismatch)),
        rule<std::int64_t>("smallest int64", "-9223372036854775808", value("-9223372036854775808")),
        rule<std::int64_t>("below int64", "-9223372036854775809", failure(Kind::typeMismatch)),
        rule<std::int64_t>("beyond int64", "9223372036854775808", failure(Kind::dataCorrupted)),
        rule<std::int32_t>("text is no integer", R"("3")", failure(Kind::typeMismatch)),
        rule<std::int32_t>("boolean is no integer", "true", failure(Kind::typeMismatch)),
        rule<bool>("integer is no boolean", "1", failure(Kind::typeMismatch)),
        rule<std::string>("number is no text", "1", failure(Kind::typeMismatch)),

        // Records: required, optional, null, unknown keys, failures under their path.
        rule<Point>("record", R"({"label":"a","tags":[1,2],"x":-3})", value(R"({"label":"a","tags":[1,2],"x":-3})")),
        rule<Point>("unknown keys are ignored", R"({"x":1,"zz":{"deep":[1]},"tags":[],"aa":null})",
                    value(R"({"tags":[],"x":1})")),
        rule<Point>("null optional is absent", R"({"label":null,"tags":[],"x":1})", value(R"({"tags":[],"x":1})")),
        rule<Point>("missing required", R"({"tags":[]})", failure(Kind::keyNotFound, "x")),
        rule<Point>("null required", R"({"tags":[],"x":null})", failure(Kind::valueNotFound, "x")),
        rule<Point>("wrong type", R"({"tags":[],"x":"1"})", failure(Kind::typeMismatch, "x")),
        rule<Point>("element out of range", R"({"tags":[1,256],"x":1})", failure(Kind::dataCorrupted, "tags[1]")),
        rule<Point>("not an object", "[1]", failure(Kind::typeMismatch)),
        rule<std::vector<Point>>("failure in an element", R"([{"tags":[],"x":1},{"tags":[],"x":1.5}])",
                                 failure(Kind::typeMismatch, "[1].x")),
    };
    return table;
}

}  // namespace

TEST(JsonReader, EveryRuleHoldsOnBothPaths) {
    for (const Rule& r : rules()) {
        EXPECT_EQ(r.tree(r.text), r.expected) << "value tree: " << r.rule;
        EXPECT_EQ(r.stream(r.text), r.expected) << "streaming reader: " << r.rule;
    }
}

TEST(JsonReader, TextsAreCheckedAsUtf8AtAnyPlace) {
    // Strings are scanned 16 bytes at a time and checked as UTF-8 after their escapes: a sequence,
    // valid or not, at every place in strings of every length up to beyond two blocks, with an
    // escape before or after it or none; as a value and as a key.
    const std::string specials[] = {"\xC3\xA9", "\xE4\xBD\xA0", "\xF0\x9F\x98\x80", "\xff", "\x80", "\xE4\xBD",
                                    "\xF0\x9F\x98", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"};
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (const std::string& special : specials) {
                for (const int escape : {-1, 3, 20}) {
                    std::string text(length, 'a');
                    text.replace(place, 1, special);
                    std::string quoted = text;
                    if (escape >= 0 && static_cast<std::size_t>(escape) <= quoted.size()) {
                        text.insert(static_cast<std::size_t>(escape), "\t");
                        quoted.insert(static_cast<std::size_t>(escape), "\\t");
                    }
                    const std::optional<Kind> expected =
                        Text::isValidUtf8(text) ? std::nullopt : std::optional<Kind>(Kind::dataCorrupted);
                    const Outcome asValue = outcomeOf([&] { return Json::read<std::string>("\"" + quoted + "\""); });
                    EXPECT_EQ(asValue, expected ? failure(*expected) : value(text)) << quoted;
                    const Outcome asKey =
                        outcomeOf([&] { return Json::read<nlohmann::json>("{\"" + quoted + "\":1}").begin().key(); });
                    // A failure's path is the key itself, repaired.
                    EXPECT_EQ(asKey.kind, expected) << quoted;
                    EXPECT_EQ(asKey.value, expected ? "" : text) << quoted;
                }
            }
        }
    }
}

TEST(JsonReader, NumbersReadBackBitExactly) {
    // Random doubles of every magnitude, as the writer writes them, read back to the same bits.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        const double number = std::bit_cast<double>(state);
        if (!std::isfinite(number)) continue;
        const std::string text = Json::write(number);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Json::read<double>(text)), state) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Json::decode<double>(Json::parse(text))), state) << text;
    }
}

TEST(JsonReader, MembersAreFoundInAnyOrder) {
    // Sorted keys asked for in order, out of order, and keys stored out of order.
    for (const char* text : {R"({"a":1,"b":[2,{"z":0}],"c":3,"d":null})", R"({"d":null,"c":3,"b":[2,{"z":0}],"a":1})"}) {
        Json::Reader reader(text);
        auto members = reader.object();
        EXPECT_EQ(members.required<int>("a"), 1) << text;
        EXPECT_EQ(members.required<int>("c"), 3) << text;
        EXPECT_EQ(members.optional<int>("bb"), std::nullopt) << text;
        EXPECT_EQ(members.required<int>("a"), 1) << text;
        EXPECT_EQ(members.required<nlohmann::json>("b"), nlohmann::json::parse(R"([2,{"z":0}])")) << text;
        EXPECT_EQ(members.optional<int>("d"), std::nullopt) << text;
        EXPECT_TRUE(members.contains("d")) << text;
        EXPECT_FALSE(members.contains("e")) << text;
        EXPECT_EQ(members.optional<int>("0"), std::nullopt) << text;
        EXPECT_EQ(members.required<int>("c"), 3) << text;
        EXPECT_EQ(members.size(), 4u) << text;  // the nested object's member is not counted
    }
    Json::Reader empty("{}");
    EXPECT_EQ(empty.object().size(), 0u);
}

TEST(JsonReader, ARecordReadsTheSameOnBothPaths) {
    const std::vector<Point> points{{1, "a", {1, 2}}, {-7, std::nullopt, {}}, {0, "\xE4\xBD\xA0", {255}}};
    const std::string text = Json::dump(Json::encode(points));
    EXPECT_EQ(Json::read<std::vector<Point>>(text), points);
    EXPECT_EQ(Json::decode<std::vector<Point>>(Json::parse(text)), points);
    // A record with only a tree form is read through a tree of its value.
    struct TreeOnly {
        int n = 0;
        static TreeOnly fromJson(const nlohmann::json& value) { return {Json::required<int>(value, "n")}; }
    };
    EXPECT_EQ(Json::read<std::vector<TreeOnly>>(R"([{"n":4}])").front().n, 4);
    try {
        (void)Json::read<std::vector<TreeOnly>>(R"([{"n":4},{"n":"4"}])");
        ADD_FAILURE() << "read";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.codingPath(), "[1].n");
    }
}

TEST(JsonReader, MemoryKeptForTheNextReaderHoldsNothingOfTheLast) {
    // A second reader on the thread reuses the first one's memory; its text alone counts.
    (void)Json::read<nlohmann::json>(R"({"long key of the first text":"a long string value of the first text"})");
    EXPECT_EQ(Json::read<nlohmann::json>(R"({"b":"x"})"), nlohmann::json::parse(R"({"b":"x"})"));
    EXPECT_THROW((void)Json::read<nlohmann::json>(R"({"b":"x"} x)"), DecodingError);
    EXPECT_EQ(Json::read<std::string>(R"("y")"), "y");
}
