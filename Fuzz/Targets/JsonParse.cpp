// Json::parse on any bytes: what it accepts is valid UTF-8 JSON text and nothing more, with no
// duplicate key and no deeper nesting than Json::maximumDepth, and what it builds is written by
// Json::dump as text that reads back to the same value.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Walks the same text through the library's event interface, keeping the keys of every open object
// and the deepest nesting.
class KeyChecker : public nlohmann::json::json_sax_t {
public:
    bool duplicateKey = false;
    std::size_t deepest = 0;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t& value) override {
        if (!open_.back().insert(value).second) duplicateKey = true;
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        open_.emplace_back();
        deepest = std::max(deepest, open_.size());
        return true;
    }
    bool leave() {
        open_.pop_back();
        return true;
    }

    std::vector<std::set<std::string>> open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::text(data, size);
    nlohmann::json value;
    try {
        value = Platform::Json::parse(input);
    } catch (const Platform::DecodingError&) {
        return 0;
    }

    Fuzz::check(Platform::Text::isValidUtf8(input), "accepted text is valid UTF-8");
    // JSON text holds a NUL byte nowhere, not even inside a string, where it must be escaped.
    Fuzz::check(input.find('\0') == std::string_view::npos, "accepted text holds no NUL byte");

    KeyChecker checker;
    nlohmann::json::sax_parse(input.begin(), input.end(), &checker);
    Fuzz::check(!checker.duplicateKey, "accepted text has no object with a key twice");
    Fuzz::check(checker.deepest <= static_cast<std::size_t>(Platform::Json::maximumDepth),
                "accepted text nests no deeper than the limit");

    const std::string dumped = Platform::Json::dump(value);
    const nlohmann::json again = Platform::Json::parse(dumped);
    Fuzz::check(again == value, "the dumped text reads back to the same value");
    Fuzz::check(Platform::Json::dump(again) == dumped, "dumping is stable");
    return 0;
}
