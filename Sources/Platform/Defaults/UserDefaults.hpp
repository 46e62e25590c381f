#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform {

class Paths;

// Small typed values the application keeps between runs under text keys. A value has one of five
// types; reading it as another type answers none, as if nothing were stored.
class UserDefaults {
public:
    using Data = std::vector<std::uint8_t>;
    using TextList = std::vector<std::string>;
    using Value = std::variant<Data, std::string, std::int64_t, bool, TextList>;

    virtual ~UserDefaults() = default;

    // The value under `key`, of whatever type; none when nothing is stored.
    virtual std::optional<Value> value(std::string_view key) const = 0;
    // Stores `value` under `key`, replacing what was there. Fails when it cannot be kept.
    virtual void set(std::string_view key, Value value) = 0;
    // Removes what is stored under `key`, if anything. Fails when the change cannot be kept.
    virtual void remove(std::string_view key) = 0;

    std::optional<Data> data(std::string_view key) const { return as<Data>(key); }
    std::optional<std::string> text(std::string_view key) const { return as<std::string>(key); }
    std::optional<std::int64_t> integer(std::string_view key) const { return as<std::int64_t>(key); }
    std::optional<bool> boolean(std::string_view key) const { return as<bool>(key); }
    std::optional<TextList> textList(std::string_view key) const { return as<TextList>(key); }

private:
    template <class T>
    std::optional<T> as(std::string_view key) const {
        std::optional<Value> found = value(key);
        if (!found || !std::holds_alternative<T>(*found)) return std::nullopt;
        return std::get<T>(std::move(*found));
    }
};

// Defaults held in memory only, for tests and developer modes.
class InMemoryDefaults final : public UserDefaults {
public:
    std::optional<Value> value(std::string_view key) const override;
    void set(std::string_view key, Value value) override;
    void remove(std::string_view key) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
};

// Defaults in one JSON file, "defaults.json" in a folder ($XDG_CONFIG_HOME/tolvi for the user's):
// an object whose members hold each value tagged by its type ({"data": "<base64>"}, {"text": ...},
// {"integer": ...}, {"boolean": ...}, {"texts": [...]}). The folder is made with mode 0700 and the
// file is replaced whole, with mode 0600, through a new file renamed over it, at each change; a
// mutex orders the changes of one object. A file that cannot be decoded reads as empty and is kept
// as "defaults.json.bad" at the next write; members whose tag is unknown or malformed read as absent.
class FileDefaults final : public UserDefaults {
public:
    static constexpr std::string_view fileName = "defaults.json";
    static constexpr std::string_view badFileName = "defaults.json.bad";

    explicit FileDefaults(std::filesystem::path folder);

    // The user's: in "tolvi" below the configuration folder; a run kept apart with
    // TOLVI_DATA_DIRECTORY keeps its own in that folder. Fails with SystemError when there is no
    // home folder (or a relative data folder without a working directory).
    static FileDefaults standard(const Paths& paths);

    const std::filesystem::path& folder() const { return folder_; }

    std::optional<Value> value(std::string_view key) const override;
    // Fails with SystemError when the folder or the file cannot be written; the file is then as it
    // was.
    void set(std::string_view key, Value value) override;
    void remove(std::string_view key) override;

private:
    struct Contents;
    Contents read() const;
    void change(std::string_view key, std::optional<Value> value);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
};

}  // namespace Platform
