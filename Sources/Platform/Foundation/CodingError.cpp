#include "Platform/Foundation/CodingError.hpp"

namespace Platform {

CodingPath CodingPath::index(std::size_t position) {
    CodingPath path;
    path.components_.push_back("[" + std::to_string(position) + "]");
    return path;
}

CodingPath CodingPath::within(const CodingPath& outer) const {
    CodingPath path = outer;
    path.components_.insert(path.components_.end(), components_.begin(), components_.end());
    return path;
}

std::string CodingPath::text() const {
    std::string result;
    for (const auto& component : components_) {
        if (!result.empty() && component.front() != '[') result += '.';
        result += component;
    }
    return result;
}

namespace {

std::string describe(const std::string& description, const CodingPath& path) {
    if (path.empty()) return description;
    return description + " (at " + path.text() + ")";
}

}  // namespace

std::string DecodingError::message() const { return describe(description_, path_); }

std::string EncodingError::message() const { return describe(description_, path_); }

}  // namespace Platform
