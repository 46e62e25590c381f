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

nlohmann::json parse(std::string_view text) {
    auto limitDepth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (depth >= maximumDepth && (event == nlohmann::json::parse_event_t::object_start ||
                                      event == nlohmann::json::parse_event_t::array_start))
            throw DecodingError(Kind::dataCorrupted, {},
                                "The JSON text nests deeper than " + std::to_string(maximumDepth) + " levels");
        return true;
    };
    try {
        return nlohmann::json::parse(text.begin(), text.end(), limitDepth);
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError(Kind::dataCorrupted, {}, std::string("The given data was not valid JSON: ") + error.what());
    }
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
