#include "LocalStore/Database/SQLValue.hpp"

namespace LocalStore {

const SQLValue* SQLRow::value(std::string_view column) const {
    auto found = values_.find(column);
    return found == values_.end() ? nullptr : &found->second;
}

std::int64_t SQLRow::integer(std::string_view column) const {
    const SQLValue* found = value(column);
    const std::int64_t* integer = found ? found->asInteger() : nullptr;
    return integer ? *integer : 0;
}

double SQLRow::number(std::string_view column) const {
    const SQLValue* found = value(column);
    if (!found) return 0;
    if (const double* real = found->asReal()) return *real;
    if (const std::int64_t* integer = found->asInteger()) return static_cast<double>(*integer);
    return 0;
}

std::optional<std::string> SQLRow::string(std::string_view column) const {
    const SQLValue* found = value(column);
    const std::string* text = found ? found->asText() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

Platform::Bytes SQLRow::data(std::string_view column) const {
    const SQLValue* found = value(column);
    const Platform::Bytes* blob = found ? found->asBlob() : nullptr;
    return blob ? *blob : Platform::Bytes{};
}

}  // namespace LocalStore
