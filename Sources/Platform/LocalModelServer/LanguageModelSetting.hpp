#pragma once

#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Why the language-model setting cannot be used. The message names the fault, never the setting's
// key or the text of its address.
class LanguageModelSettingError final : public Error {
public:
    explicit LanguageModelSettingError(std::string reason) : reason_(std::move(reason)) {}
    std::string domain() const override { return "Platform.LanguageModelSettingError"; }
    std::int64_t code() const override { return 0; }
    std::string message() const override { return reason_; }

private:
    std::string reason_;
};

// Which language-model server to use: an OpenAI-compatible HTTP server that the user runs on this
// machine. The file $XDG_CONFIG_HOME/tolvi/language-model.json holds
//
//     {"baseURL": "http://127.0.0.1:8080/v1", "model": "<name>", "apiKey": "<optional key>"}
//
// Only the loopback interface is accepted, so that the user's material never leaves the machine:
// scheme "http", no user information, no query or fragment, and as host an IPv4 literal in
// 127.0.0.0/8, the IPv6 literal of ::1, or "localhost", which is pinned to 127.0.0.1 rather than
// looked up. The key is sent as a bearer token and never logged.
struct LanguageModelSetting {
    // The most bytes of setting file read; a longer file is refused.
    static constexpr std::size_t largestFile = 65'536;

    std::string baseURL;
    std::string model;
    std::optional<std::string> apiKey{};

    // Where a request goes, after the loopback check.
    struct Endpoint {
        std::string base;                    // the base URL without a trailing "/"
        std::optional<std::string> resolve;  // "localhost:<port>:127.0.0.1" for a pinned name
    };

    // The setting file below the configuration folder.
    static std::filesystem::path location(const std::filesystem::path& configHome);

    // The text of a new setting file: a server on the loopback interface at port 8080 and a model
    // name for the user to replace.
    static constexpr std::string_view defaultText =
        "{\n  \"baseURL\": \"http://127.0.0.1:8080/v1\",\n  \"model\": \"local-model\"\n}\n";

    // Creates `file` with `defaultText` when there is none (its missing folders with mode 0700, the
    // file with mode 0600, never replacing a file made meanwhile); answers whether it made it.
    // Fails with SystemError.
    static bool createDefault(const std::filesystem::path& file);

    // Reads the file afresh: none when it does not exist; fails with LanguageModelSettingError for
    // a file that cannot be read, is too long, is not a setting or names no loopback server.
    static std::optional<LanguageModelSetting> read(const std::filesystem::path& file);

    // Requires "baseURL" and a non-empty "model" (texts); "apiKey" is optional; other keys are
    // ignored. Fails with LanguageModelSettingError.
    static LanguageModelSetting fromJson(const nlohmann::json& json);

    // The endpoint of baseURL; fails with LanguageModelSettingError unless it is a loopback
    // address as above.
    Endpoint endpoint() const;
};

// The setting file of one model, read afresh on every call but parsed again only when it has
// changed. A read is kept while the file's device, inode, size and change and modification times
// stay the same, and only once those times lie settledSeconds before the read began: a file system
// stamps times coarsely (up to two seconds apart), so a file rewritten in the same tick as a read
// may keep its times, and such a read is never kept. Safe from any thread.
class LanguageModelSettingFile {
public:
    static constexpr double settledSeconds = 2.0;

    struct Current {
        LanguageModelSetting setting;
        LanguageModelSetting::Endpoint endpoint;
    };

    // `clock` tells when a read began (its wall clock).
    LanguageModelSettingFile(std::filesystem::path file, std::shared_ptr<Clock> clock);

    // The setting and its endpoint; none when the file does not exist. Fails with
    // LanguageModelSettingError as LanguageModelSetting::read and endpoint do.
    std::shared_ptr<const Current> read() const;

private:
    std::filesystem::path file_;
    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const Current> kept_;
    mutable struct ::stat keptStatus_ {};
};

}  // namespace Platform
