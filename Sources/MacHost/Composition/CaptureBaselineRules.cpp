#include "MacHost/Composition/CaptureBaselineRules.hpp"

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/FileError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

namespace MacHost::CaptureBaselineRules {

namespace {

// `path` made absolute against `base`, dot segments removed and links resolved as far as it exists,
// without a trailing separator.
std::filesystem::path resolved(const std::filesystem::path& path, const std::filesystem::path& base) {
    std::error_code error;
    std::filesystem::path absolute = path.is_absolute() ? path : base / path;
    std::filesystem::path result = std::filesystem::weakly_canonical(absolute, error);
    if (error) result = absolute.lexically_normal();
    while (result.has_relative_path() && result.filename().empty()) result = result.parent_path();
    return result;
}

std::filesystem::path currentOr(const std::filesystem::path& currentDirectory) {
    return currentDirectory.empty() ? std::filesystem::current_path() : currentDirectory;
}

}  // namespace

std::optional<std::string> value(const Environment& environment, std::string_view name) {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

Variant variant(const Environment& environment) {
    if (value(environment, Variable::watch) == "1") return Variant::watch;
    if (value(environment, Variable::app) || value(environment, Variable::replay)) return Variant::audit;
    return Variant::capture;
}

std::optional<double> parseNumber(std::string_view text) {
    std::string_view digits = text;
    // One leading "+" is accepted, as a decimal number may carry its sign; from_chars takes only "-".
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) return std::nullopt;
    }
    if (digits.empty()) return std::nullopt;
    double number = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, number, std::chars_format::general);
    if (stop != end) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small in magnitude: the exponent's sign tells which.
        const bool negative = digits.front() == '-';
        const auto e = digits.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc{}) return std::nullopt;
    return number;
}

double seconds(const Environment& environment, double fallback, double lowest, double highest) {
    double number = fallback;
    if (auto text = value(environment, Variable::seconds)) number = parseNumber(*text).value_or(fallback);
    // std::clamp would pass a NaN through; it stands for the shortest duration instead.
    if (std::isnan(number)) return lowest;
    return std::clamp(number, lowest, highest);
}

double captureSeconds(const Environment& environment) { return seconds(environment, 15, 1, 900); }

double watchSeconds(const Environment& environment) { return seconds(environment, 3600, 1, 7200); }

std::filesystem::path baselinesFolder(const std::filesystem::path& currentDirectory) {
    const auto base = currentOr(currentDirectory);
    return resolved(base / "build" / "baselines", base);
}

std::optional<std::filesystem::path> contained(std::string_view value, const std::filesystem::path& currentDirectory) {
    if (value.find('\0') != std::string_view::npos) return std::nullopt;
    const auto base = currentOr(currentDirectory);
    const std::string prefix = baselinesFolder(base).string() + "/";
    std::filesystem::path candidate = resolved(std::filesystem::path(std::string(value)), base);
    const std::string text = candidate.string();
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return candidate;
}

std::filesystem::path outputRoot(const Environment& environment, const std::filesystem::path& currentDirectory) {
    auto text = value(environment, Variable::output);
    if (!text) throw Platform::FileError::writeInvalidFileName(std::string(Variable::output) + " is not set");
    auto root = contained(*text, currentDirectory);
    if (!root) throw Platform::FileError::writeNoPermission(*text);
    return *root;
}

std::filesystem::path replayPath(std::string_view value, const std::filesystem::path& currentDirectory) {
    auto path = contained(value, currentDirectory);
    if (!path) throw Platform::FileError::readNoPermission(std::string(value));
    return *path;
}

std::string indentedJson(const nlohmann::json& value) {
    Platform::Json::checkEncodable(value);
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string jsonLine(const nlohmann::json& value) { return Platform::Json::dump(value) + "\n"; }

std::string fileDigest(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) throw Platform::SystemError(errno ? errno : ENOENT, "open " + file.string());
    Platform::Sha256 hash;
    std::string buffer(1 << 16, '\0');
    while (input) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = input.gcount();
        if (count > 0) hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
    if (input.bad()) throw Platform::SystemError(EIO, "read " + file.string());
    return Platform::digestHex(hash.finish());
}

std::string operatingSystemText(const std::filesystem::path& osRelease) {
    std::string pretty;
    std::ifstream input(osRelease);
    for (std::string line; std::getline(input, line);) {
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.rfind(key, 0) != 0) continue;
        pretty = line.substr(key.size());
        if (pretty.size() >= 2 && (pretty.front() == '"' || pretty.front() == '\'') && pretty.back() == pretty.front())
            pretty = pretty.substr(1, pretty.size() - 2);
    }
    std::string kernel;
    struct utsname names {};
    if (::uname(&names) == 0) kernel = std::string(names.sysname) + " " + names.release;
    if (pretty.empty()) return kernel;
    return pretty + "; " + kernel;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) { Platform::PrivateFiles::replace(file, bytes); }

std::string readFile(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) throw Platform::SystemError(errno ? errno : ENOENT, "open " + file.string());
    std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) throw Platform::SystemError(EIO, "read " + file.string());
    return bytes;
}

}  // namespace MacHost::CaptureBaselineRules
