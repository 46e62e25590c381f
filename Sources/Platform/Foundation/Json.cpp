#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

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
            detail::throwNonFinite(value.get<double>());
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

void detail::checkTextBytes(std::string_view text) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw DecodingError(Kind::dataCorrupted, {},
                            "The given data was not valid JSON: NUL byte at offset " + std::to_string(nul));
    if (text.starts_with("\xEF\xBB\xBF"))
        throw DecodingError(Kind::dataCorrupted, {}, "The given data was not valid JSON: it starts with a byte order mark");
}

nlohmann::json parse(std::string_view text) {
    Reader reader(text);
    return reader.read<nlohmann::json>();
}

void checkEncodable(const nlohmann::json& value) { checkFinite(value); }

std::string dump(const nlohmann::json& value) {
    Writer writer;
    writer.json(value);
    return writer.take();
}

std::string dump(const nlohmann::ordered_json& value) {
    Writer writer;
    writer.json(value);
    return writer.take();
}

nlohmann::json number(double value) {
    if (!std::isfinite(value)) detail::throwNonFinite(value);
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

void throwKeyNotFound(std::string_view key) {
    throw DecodingError(Kind::keyNotFound, CodingPath(key), "No value associated with key \"" + std::string(key) + "\"");
}

void throwValueNotFound(std::string_view key) {
    throw DecodingError(Kind::valueNotFound, CodingPath(key), "Expected a value but found null");
}

void put(nlohmann::json& object, std::string_view key, nlohmann::json&& value) {
    if (object.is_null()) object = nlohmann::json::object();
    if (!object.is_object()) {
        object[std::string(key)] = std::move(value);  // fails as nlohmann fails for a non-object
        return;
    }
    auto& members = object.get_ref<nlohmann::json::object_t&>();
    if (members.empty() || std::string_view(members.rbegin()->first) < key) {
        members.emplace_hint(members.end(), key, std::move(value));
    } else {
        members.insert_or_assign(std::string(key), std::move(value));
    }
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) throwTypeMismatch("an object", object);
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace detail

ObjectReader::ObjectReader(const nlohmann::json& object) {
    if (!object.is_object()) detail::throwTypeMismatch("an object", object);
    members_ = &object.get_ref<const nlohmann::json::object_t&>();
    next_ = members_->begin();
}

const nlohmann::json* ObjectReader::find(std::string_view key) {
    // The scan forward from `next_` decides when every member it has passed sorts before `key`.
    if (next_ == members_->begin() || std::string_view(std::prev(next_)->first) < key) {
        while (next_ != members_->end() && std::string_view(next_->first) < key) ++next_;
        if (next_ == members_->end() || std::string_view(next_->first) != key) return nullptr;
        return &(next_++)->second;
    }
    auto it = members_->find(key);
    return it == members_->end() ? nullptr : &it->second;
}

}  // namespace Platform::Json
