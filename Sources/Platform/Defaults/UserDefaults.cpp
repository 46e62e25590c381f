#include "Platform/Defaults/UserDefaults.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Paths.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace Platform {

// ---------------------------------------------------------------------------------------------
// In memory

std::optional<UserDefaults::Value> InMemoryDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void InMemoryDefaults::set(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
}

// ---------------------------------------------------------------------------------------------
// In a file

namespace {

std::string base64(const UserDefaults::Data& data) {
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4 * 3 - 3))
        throw SystemError(EFBIG, "encode a data value");
    std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int length = ::EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                         static_cast<int>(data.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<UserDefaults::Data> fromBase64(const std::string& text) {
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    if (text.empty()) return UserDefaults::Data{};
    UserDefaults::Data data(text.size() / 4 * 3);
    const int length = ::EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) ++padding;
    data.resize(static_cast<std::size_t>(length) - padding);
    return data;
}

nlohmann::json tagged(const UserDefaults::Value& value) {
    nlohmann::json object = nlohmann::json::object();
    if (const auto* data = std::get_if<UserDefaults::Data>(&value)) object["data"] = base64(*data);
    if (const auto* text = std::get_if<std::string>(&value)) object["text"] = *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) object["integer"] = *integer;
    if (const auto* boolean = std::get_if<bool>(&value)) object["boolean"] = *boolean;
    if (const auto* texts = std::get_if<UserDefaults::TextList>(&value)) object["texts"] = *texts;
    return object;
}

std::optional<UserDefaults::Value> untagged(const nlohmann::json& object) {
    if (!object.is_object() || object.size() != 1) return std::nullopt;
    const auto member = object.begin();
    const std::string& tag = member.key();
    const nlohmann::json& content = member.value();
    if (tag == "data" && content.is_string()) {
        if (auto data = fromBase64(content.get<std::string>())) return UserDefaults::Value(std::move(*data));
        return std::nullopt;
    }
    if (tag == "text" && content.is_string()) return UserDefaults::Value(content.get<std::string>());
    if (tag == "integer" && content.is_number_integer()) {
        if (content.is_number_unsigned() &&
            content.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return UserDefaults::Value(content.get<std::int64_t>());
    }
    if (tag == "boolean" && content.is_boolean()) return UserDefaults::Value(content.get<bool>());
    if (tag == "texts" && content.is_array()) {
        UserDefaults::TextList texts;
        for (const auto& element : content) {
            if (!element.is_string()) return std::nullopt;
            texts.push_back(element.get<std::string>());
        }
        return UserDefaults::Value(std::move(texts));
    }
    return std::nullopt;
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

struct FileDefaults::Contents {
    nlohmann::json object = nlohmann::json::object();
    bool undecodable = false;  // the file exists but holds no JSON object
};

FileDefaults::FileDefaults(std::filesystem::path folder) : folder_(std::move(folder)) {}

FileDefaults FileDefaults::standard(const Paths& paths) {
    if (auto data = paths.dataDirectoryOverride()) return FileDefaults(std::move(*data));
    return FileDefaults(paths.configHome() / "tolvi");
}

FileDefaults::Contents FileDefaults::read() const {
    const std::filesystem::path file = folder_ / fileName;
    const Descriptor descriptor{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (descriptor.fd < 0) {
        if (errno == ENOENT) return {};
        throw SystemError(errno, "open " + file.string());
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(descriptor.fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw SystemError(errno, "read " + file.string());
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return Contents{.object = nlohmann::json::object(), .undecodable = true};
    return Contents{.object = std::move(object), .undecodable = false};
}

std::optional<UserDefaults::Value> FileDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    Contents contents;
    try {
        contents = read();
    } catch (const SystemError&) {
        return std::nullopt;
    }
    const nlohmann::json* found = Json::detail::member(contents.object, key);
    if (found == nullptr) return std::nullopt;
    return untagged(*found);
}

void FileDefaults::set(std::string_view key, Value value) { change(key, std::move(value)); }

void FileDefaults::remove(std::string_view key) { change(key, std::nullopt); }

void FileDefaults::change(std::string_view key, std::optional<Value> value) {
    std::lock_guard lock(mutex_);
    PrivateFiles::makeFolder(folder_);
    Contents contents = read();
    const std::filesystem::path file = folder_ / fileName;
    if (contents.undecodable) {
        // Keep what could not be read for people to look at; the new file starts empty.
        const std::filesystem::path bad = folder_ / badFileName;
        if (::rename(file.c_str(), bad.c_str()) != 0) throw SystemError(errno, "rename " + file.string());
    }
    if (value)
        contents.object[std::string(key)] = tagged(*value);
    else
        contents.object.erase(std::string(key));
    const std::string text = Json::dump(contents.object);

    PrivateFiles::replace(file, text);
}

}  // namespace Platform
