#pragma once

#include "Platform/Workspace/Workspace.hpp"

#include <QIcon>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace MacHost {

// The icons of applications by id, and the ids of running applications by name, each remembered
// (absences of names included) until its store holds more than `limit` entries when a new one
// comes, which empties it first. Main thread only.
class SourceIcon {
public:
    explicit SourceIcon(std::shared_ptr<Platform::Workspace> workspace);

    // The icon of the application `appID`, or when that is missing or empty, of the running
    // application whose name is `name` up to its first " · ". None when neither finds an
    // application with a desktop entry, or its entry draws no icon.
    std::optional<QIcon> image(const std::optional<std::string>& appID, const std::optional<std::string>& name);

    std::size_t cachedIcons() const { return cache_.size(); }
    std::size_t cachedNames() const { return named_.size(); }

    static constexpr std::size_t limit = 256;

    // The part of `name` before its first " · " (a space, U+00B7, a space).
    static std::string nameKey(const std::string& name);

    // The icon an entry's Icon value names: a theme icon, or an absolute file of at most 1 MiB read
    // through the icon decoder. Null when neither gives one.
    static QIcon entryIcon(const std::string& icon);

private:
    std::optional<std::string> bundle(const std::string& name);

    std::shared_ptr<Platform::Workspace> workspace_;
    std::map<std::string, QIcon> cache_;
    std::map<std::string, std::optional<std::string>> named_;
};

}  // namespace MacHost
