#include "MacHost/FocusReview/SourceIcon.hpp"

#include "MacHost/Images/IconDecoder.hpp"

#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace MacHost {

namespace {

constexpr std::uintmax_t largestIconFile = 1024 * 1024;

std::optional<std::string> readBounded(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > largestIconFile) return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    stream.read(bytes.data(), static_cast<std::streamsize>(size));
    if (stream.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
    return bytes;
}

}  // namespace

SourceIcon::SourceIcon(std::shared_ptr<Platform::Workspace> workspace) : workspace_(std::move(workspace)) {}

std::string SourceIcon::nameKey(const std::string& name) {
    const std::size_t separator = name.find(" \u00B7 ");
    return separator == std::string::npos ? name : name.substr(0, separator);
}

QIcon SourceIcon::entryIcon(const std::string& icon) {
    if (icon.empty()) return {};
    if (icon.front() != '/') return QIcon::fromTheme(QString::fromStdString(icon));
    const std::optional<std::string> bytes = readBounded(icon);
    if (!bytes) return {};
    std::optional<IconImage> decoded = decodeIcon(*bytes);
    if (!decoded) return {};
    QImage image(reinterpret_cast<const uchar*>(decoded->pixels.data()), decoded->width, decoded->height,
                 decoded->width * 4, QImage::Format_ARGB32_Premultiplied);
    return QIcon(QPixmap::fromImage(image.copy()));
}

std::optional<QIcon> SourceIcon::image(const std::optional<std::string>& appID, const std::optional<std::string>& name) {
    std::optional<std::string> id;
    if (appID && !appID->empty()) id = *appID;
    else if (name) id = bundle(nameKey(*name));
    if (!id) return std::nullopt;
    if (auto found = cache_.find(*id); found != cache_.end()) {
        if (found->second.isNull()) return std::nullopt;
        return found->second;
    }
    const std::optional<Platform::DesktopApplication> entry = workspace_->desktopEntry(*id);
    if (!entry) return std::nullopt;
    QIcon icon = entryIcon(entry->icon);
    if (cache_.size() > limit) cache_.clear();
    cache_[*id] = icon;
    if (icon.isNull()) return std::nullopt;
    return icon;
}

std::optional<std::string> SourceIcon::bundle(const std::string& name) {
    if (auto found = named_.find(name); found != named_.end()) return found->second;
    std::optional<std::string> id;
    for (const Platform::RunningApplication& application : workspace_->runningApplications()) {
        if (application.localizedName == name) {
            id = application.id;
            break;
        }
    }
    if (named_.size() > limit) named_.clear();
    named_[name] = id;
    return id;
}

}  // namespace MacHost
