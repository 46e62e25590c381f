#include "Platform/Foundation/Json.hpp"

#include <cmath>

namespace Platform::Json {

namespace {

using Kind = DecodingError::Kind;

// A short picture of a value for messages: its type, and numbers and short texts themselves.
std::string picture(const nlohmann::json& value) {
    if (value.is_number()) return "number " + value.dump();
    if (value.is_string() && value.get_ref<const std::string&>().size() <= 64)
        return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return value.type_name();
}

void checkFinite(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::number_float:
        if (!std::isfinite(value.get<double>()))
            throw EncodingError({}, "Unable to encode the non-finite number " + value.dump() + " as JSON");
        return;
    case nlohmann::json::value_t::object:
        for (auto it = value.begin(); it != value.end(); ++it) {
            try {
                checkFinite(it.value());
            } catch (const EncodingError& error) {
                throw error.within(CodingPath(it.key()));
            }
        }
        return;
    case nlohmann::json::value_t::array:
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                checkFinite(value[i]);
            } catch (const EncodingError& error) {
                throw error.within(CodingPath::index(i));
            }
        }
        return;
    default:
        return;
    }
}

}  // namespace

namespace {

// Builds the value with the library's own builder and refuses nesting deeper than maximumDepth, so
// that no later recursive walk over a value from outside can exhaust the stack. The builder lives
// in the library's detail namespace; its parser with a callback would check the depth through the
// public interface, but costs a quarter of the parsing time.
class DepthLimitedBuilder {
public:
    using Json = nlohmann::json;
    explicit DepthLimitedBuilder(Json& result) : builder_(result, true) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) { return builder_.number_float(value, text); }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }
    bool key(Json::string_t& value) { return builder_.key(value); }
    bool start_object(std::size_t size) { return enter() && builder_.start_object(size); }
    bool end_object() { --depth_; return builder_.end_object(); }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() { --depth_; return builder_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return builder_.parse_error(position, token, error);
    }

private:
    bool enter() {
        if (++depth_ > maximumDepth)
            throw DecodingError(Kind::dataCorrupted, {},
                                "The JSON text nests deeper than " + std::to_string(maximumDepth) + " levels");
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> builder_;
    int depth_ = 0;
};

}  // namespace

nlohmann::json parse(std::string_view text) {
    nlohmann::json result;
    DepthLimitedBuilder builder(result);
    try {
        nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError(Kind::dataCorrupted, {}, std::string("The given data was not valid JSON: ") + error.what());
    }
    return result;
}

void checkEncodable(const nlohmann::json& value) { checkFinite(value); }

std::string dump(const nlohmann::json& value) {
    checkEncodable(value);
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json number(double value) {
    if (!std::isfinite(value))
        throw EncodingError({}, "Unable to encode the non-finite number " + nlohmann::json(value).dump() + " as JSON");
    return nlohmann::json(value);
}

Case readCase(const nlohmann::json& value) {
    if (!value.is_object()) detail::throwTypeMismatch("an object holding one enumeration case", value);
    if (value.size() != 1)
        throw DecodingError(Kind::dataCorrupted, {},
                            "Expected an object with exactly one key for an enumeration case, found " +
                                std::to_string(value.size()));
    auto it = value.begin();
    if (!it.value().is_object()) {
        try {
            detail::throwTypeMismatch("an object of carried values", it.value());
        } catch (const DecodingError& error) {
            throw error.within(CodingPath(it.key()));
        }
    }
    return Case(it.key(), it.value());
}

Case readCase(const nlohmann::json& value, std::initializer_list<std::string_view> names) {
    if (!value.is_object()) detail::throwTypeMismatch("an object holding one enumeration case", value);
    const nlohmann::json* found = nullptr;
    std::string_view foundName;
    std::size_t count = 0;
    for (std::string_view name : names) {
        auto it = value.find(std::string(name));
        if (it == value.end()) continue;
        ++count;
        found = &*it;
        foundName = name;
    }
    if (count != 1) throw DecodingError(Kind::typeMismatch, {}, "Invalid number of keys found, expected one.");
    if (!found->is_object()) {
        try {
            detail::throwTypeMismatch("an object of carried values", *found);
        } catch (const DecodingError& error) {
            throw error.within(CodingPath(foundName));
        }
    }
    return Case(std::string(foundName), *found);
}

void Case::unknown() const {
    throw DecodingError(Kind::dataCorrupted, CodingPath(name_), "Unknown enumeration case \"" + name_ + "\"");
}

namespace detail {

void throwTypeMismatch(std::string_view expected, const nlohmann::json& found) {
    throw DecodingError(Kind::typeMismatch, {}, "Expected " + std::string(expected) + " but found " + picture(found));
}

void throwIntegerOutOfRange(const nlohmann::json& found, int bits, bool isSigned) {
    throw DecodingError(Kind::dataCorrupted, {},
                        "The " + picture(found) + " does not fit in a " + std::to_string(bits) + "-bit " +
                            (isSigned ? "signed" : "unsigned") + " integer");
}

void throwFloatOutOfRange(const nlohmann::json& found) {
    throw DecodingError(Kind::dataCorrupted, {}, "The " + picture(found) + " does not fit in a 32-bit float");
}

void throwUnknownText(std::string_view text) {
    throw DecodingError(Kind::dataCorrupted, {},
                        "Unknown value " + picture(nlohmann::json(std::string(text))) + " for an enumeration");
}

void throwUnlistedEnumValue(long long value) {
    throw EncodingError({}, "The enumeration value " + std::to_string(value) + " has no text");
}

void throwRecordFailure(const nlohmann::json::exception& error) {
    throw DecodingError(Kind::dataCorrupted, {}, error.what());
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) throwTypeMismatch("an object", object);
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace detail

}  // namespace Platform::Json
