#include "LocalStore/Activity/ActivityConverter.hpp"

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"

#include <unicode/uchar.h>

#include <algorithm>

namespace LocalStore {

namespace {

using Domain::Activity::Evidence;
using Domain::Activity::Fact;
using Domain::Activity::IdentitySource;
using Domain::Activity::Task;

bool hasMetadata(const semantic::SemanticItem& item, const std::string& key, std::string_view value) {
    const auto found = item.metadata.find(key);
    return found != item.metadata.end() && found->second == value;
}

bool hasKey(const semantic::SemanticItem& item, const std::string& key) { return item.metadata.contains(key); }

// A top-level item that can stand for the window: no parent, no message, no view.
bool isObjectCandidate(const semantic::SemanticItem& item) {
    return !item.parentLocalID && item.kind != semantic::SemanticKind::message && !hasKey(item, "view");
}

// The last component of a file path: "notes.txt" of "/tmp/notes.txt", "dir" of "a/dir/", "/" of "/".
std::string lastPathComponent(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return path.empty() ? std::string() : std::string("/");
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(start, end - start));
}

// An http or https address with a host that is present and not empty.
std::optional<Platform::Url> webAddress(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::optional<Platform::Url> url = Platform::Url::parse(*text);
    if (!url || !url->scheme()) return std::nullopt;
    const std::string scheme = Platform::Text::lowercased(*url->scheme());
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const std::optional<std::string> host = url->host();
    if (!host || host->empty()) return std::nullopt;
    return url;
}

bool holdsLetterOrDigit(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const UChar32 scalar = static_cast<UChar32>(Platform::Text::nextScalar(text, offset));
        if (u_isalpha(scalar) || (U_GET_GC_MASK(scalar) & U_GC_N_MASK) != 0) return true;
    }
    return false;
}

// The application a task names, as the parsers are asked about it: this desktop, the task's
// application id and name, nothing else.
semantic::AppIdentity appOf(const Task& task) {
    return semantic::AppIdentity{.platform = semantic::Platform::linux,
                                 .appID = task.appID,
                                 .executable = std::nullopt,
                                 .displayName = task.appName,
                                 .version = std::nullopt,
                                 .browserURL = std::nullopt};
}

// A fact that breaks the time line at the frame's capture.
Fact boundaryFact(const Observation& observation, std::vector<Evidence> evidence) {
    return Fact{.frameID = observation.frameID,
                .at = observation.capturedAt,
                .validThrough = observation.capturedAt,
                .task = std::nullopt,
                .evidence = std::move(evidence),
                .boundary = true};
}

}  // namespace

std::string ActivityConverter::taskID(std::string_view appID, IdentitySource source, std::string_view identity) {
    std::string id(appID);
    id += '\x1F';
    id += Domain::Activity::text(source);
    id += '\x1F';
    id += identity;
    return id;
}

std::optional<std::string> ActivityConverter::websiteDomain(const std::optional<std::string>& url) {
    const std::optional<Platform::Url> address = webAddress(url);
    if (!address) return std::nullopt;
    std::string host = *address->host();
    if (!holdsLetterOrDigit(host)) return std::nullopt;
    return host;
}

const SemanticVersion* ActivityConverter::selectObject(const Observation& observation) {
    std::vector<const SemanticVersion*> candidates;
    for (const SemanticVersion& version : observation.items) {
        if (isObjectCandidate(version.item)) candidates.push_back(&version);
    }
    if (candidates.size() == 1) return candidates.front();

    const SemanticVersion* chosen = nullptr;
    std::size_t marked = 0;
    for (const SemanticVersion* candidate : candidates) {
        const bool selected = std::find(observation.selectedVersionIDs.begin(), observation.selectedVersionIDs.end(),
                                        candidate->versionID) != observation.selectedVersionIDs.end();
        if (selected || hasMetadata(candidate->item, "focused", "true") ||
            hasMetadata(candidate->item, "interacted", "true")) {
            chosen = candidate;
            ++marked;
        }
    }
    return marked == 1 ? chosen : nullptr;
}

Fact ActivityConverter::fact(const Observation& observation, const std::optional<Fact>& previous) const {
    if (!observation.gaps.empty() || !observation.app || observation.app->displayName.empty()) {
        return boundaryFact(observation, {});
    }
    const semantic::AppIdentity& app = *observation.app;
    const std::string appID = app.appID ? *app.appID : app.executable ? *app.executable : app.displayName;

    const SemanticVersion* selected = selectObject(observation);

    const auto policy = [&] {
        semantic::ActivityInput input{.app = app,
                                      .window = observation.window,
                                      .documentPath = observation.documentPath,
                                      .url = observation.url,
                                      .items = {},
                                      .selected = std::nullopt};
        input.items.reserve(observation.items.size());
        for (const SemanticVersion& version : observation.items) input.items.push_back(version.item);
        if (selected) input.selected = selected->item;
        return registry_.activity(input);
    };

    // A scene of derived items goes on under the identity of its first frame while the previous
    // fact is a live semantic task of the same application whose identity starts the scene.
    const auto continuingIdentity = [&](const semantic::SemanticItem& item) -> std::optional<std::string> {
        if (!previous || previous->boundary || !previous->task) return std::nullopt;
        const Task& task = *previous->task;
        if (task.source != IdentitySource::semantic || task.appID != appID) return std::nullopt;
        if (previous->validThrough < observation.capturedAt) return std::nullopt;
        const std::string prefix = item.itemKey + ":scene:" + observation.windowID + ":start:";
        if (task.identity.starts_with(prefix)) return task.identity;
        return std::nullopt;
    };

    semantic::ActivityPolicy chosenPolicy = policy();
    using Attribution = semantic::ActivityPolicy::Attribution;
    if (selected && hasMetadata(selected->item, "continuation", "only") &&
        chosenPolicy.attribution.attributionCase() == Attribution::Case::automatic) {
        const bool continues = selected->item.identityQuality == semantic::IdentityQuality::derived &&
                               continuingIdentity(selected->item).has_value();
        if (!continues) {
            selected = nullptr;
            chosenPolicy = policy();
        }
    }

    IdentitySource source = IdentitySource::app;
    std::string identity;
    std::string title;
    bool semanticTitle = false;
    switch (chosenPolicy.attribution.attributionCase()) {
    case Attribution::Case::omit:
        return boundaryFact(observation, {Evidence{.frameID = observation.frameID, .versionID = std::nullopt}});
    case Attribution::Case::object:
        source = IdentitySource::semantic;
        identity = chosenPolicy.attribution.identity();
        title = chosenPolicy.attribution.title();
        semanticTitle = true;
        break;
    case Attribution::Case::automatic: {
        const std::string& window = observation.window;
        const bool meaningfulWindow = !Platform::Text::trim(window).empty() &&
                                      !Platform::Text::canonicallyEqual(window, app.displayName) &&
                                      !Platform::Text::canonicallyEqual(window, "Untitled") &&
                                      !Platform::Text::canonicallyEqual(window, "Window");
        if (observation.documentPath && !observation.documentPath->empty()) {
            source = IdentitySource::document;
            identity = *observation.documentPath;
            title = lastPathComponent(*observation.documentPath);
        } else if ((!selected || selected->item.identityQuality != semantic::IdentityQuality::stable) &&
                   meaningfulWindow) {
            source = IdentitySource::window;
            identity = window;
            title = window;
        } else if (!selected) {
            if (std::optional<std::string> host = websiteDomain(observation.url)) {
                source = IdentitySource::domain;
                identity = Platform::Text::lowercased(*host);
                title = *host;
            } else {
                source = IdentitySource::app;
                identity = appID;
                title = "Using " + app.displayName;
            }
        } else {
            const semantic::SemanticItem& item = selected->item;
            source = IdentitySource::semantic;
            title = item.title ? *item.title : app.displayName;
            const std::string frame = std::to_string(observation.frameID);
            switch (item.identityQuality) {
            case semantic::IdentityQuality::stable:
                identity = item.itemKey;
                break;
            case semantic::IdentityQuality::derived:
                if (std::optional<std::string> continuing = continuingIdentity(item)) {
                    identity = std::move(*continuing);
                } else {
                    identity = item.itemKey + ":scene:" + observation.windowID + ":start:" + frame;
                }
                break;
            case semantic::IdentityQuality::ephemeral:
                identity = item.itemKey + ":version:" + selected->versionID + ":frame:" + frame;
                break;
            }
            semanticTitle = true;
        }
        break;
    }
    }

    Task task{.id = taskID(appID, source, identity),
              .appID = appID,
              .appName = app.displayName,
              .identity = identity,
              .source = source,
              .title = title,
              .sourceName = chosenPolicy.sourceName,
              .titleIsFallback = std::nullopt,
              .object = std::nullopt};
    if (selected) {
        const auto siteName = selected->item.metadata.find("site_name");
        if (siteName != selected->item.metadata.end()) task.sourceName = siteName->second;
    }
    if (semanticTitle &&
        (!selected || !selected->item.title || hasMetadata(selected->item, "title_source", "fallback"))) {
        task.titleIsFallback = true;
    }
    task = task.preservingTitle(previous ? (previous->task ? &*previous->task : nullptr) : nullptr);
    task.object = object(task, FrameObjects::from(observation), registry_);

    const bool pointInTime = chosenPolicy.requiresPlayback || observation.videoPage == true;
    Fact result{.frameID = observation.frameID,
                .at = observation.capturedAt,
                .validThrough = pointInTime ? observation.capturedAt : observation.validThrough,
                .task = std::move(task),
                .evidence = {},
                .boundary = false};
    result.evidence.reserve(observation.items.size() + 1);
    result.evidence.push_back(Evidence{.frameID = observation.frameID, .versionID = std::nullopt});
    for (const SemanticVersion& version : observation.items) {
        result.evidence.push_back(Evidence{.frameID = observation.frameID, .versionID = version.versionID});
    }
    return result;
}

Domain::Activity::Object ActivityConverter::object(const Task& task, const FrameObjects& frame,
                                                   const semantic::ParserRegistry& registry) {
    Domain::Activity::Object object;
    if (!frame.gaps.empty() || !frame.appID || *frame.appID != task.appID) return object;

    if (webAddress(frame.url)) {
        object.address =
            Domain::Activity::ObservedText{.value = *frame.url, .frameID = frame.frameID, .at = frame.capturedAt};
    }
    const std::vector<SemanticVersion> naming = named(task, frame.items);
    if (naming.size() == 1) {
        const auto page = naming.front().item.metadata.find("url");
        if (page != naming.front().item.metadata.end()) {
            object.page =
                Domain::Activity::ObservedText{.value = page->second, .frameID = frame.frameID, .at = frame.capturedAt};
        }
    }
    if (task.source == IdentitySource::semantic && frame.status == ParseStatus::handled) {
        std::optional<std::string> kind;
        if (const auto found = objectKind(task, frame.items, registry)) kind = std::string(semantic::rawValue(*found));
        object.kind = Domain::Activity::ObservedOptionalText{
            .value = std::move(kind), .frameID = frame.frameID, .at = frame.capturedAt};
    }
    return object;
}

std::vector<SemanticVersion> ActivityConverter::named(const Task& task, const std::vector<SemanticVersion>& versions) {
    std::vector<SemanticVersion> naming;
    for (const SemanticVersion& version : versions) {
        if (!isObjectCandidate(version.item)) continue;
        const std::string& key = version.item.itemKey;
        if (task.identity == key || task.identity.starts_with(key + ":scene:") ||
            task.identity.starts_with(key + ":version:")) {
            naming.push_back(version);
        }
    }
    return naming;
}

std::optional<semantic::SemanticKind> ActivityConverter::objectKind(const Task& task,
                                                                    const std::vector<SemanticVersion>& versions,
                                                                    const semantic::ParserRegistry& registry) {
    if (task.source != IdentitySource::semantic) return std::nullopt;
    std::vector<semantic::SemanticItem> items;
    for (SemanticVersion& version : named(task, versions)) items.push_back(std::move(version.item));

    if (const std::optional<semantic::ActivityKind> answer = registry.activityKind(appOf(task), task.identity, items)) {
        if (answer->kindCase() == semantic::ActivityKind::Case::object) return answer->kind();
        return std::nullopt;
    }
    if (items.empty()) return std::nullopt;
    const semantic::SemanticKind first = items.front().kind;
    for (const semantic::SemanticItem& item : items) {
        if (item.kind != first) return std::nullopt;
    }
    return first;
}

Task ActivityConverter::presentation(const Task& task, const semantic::ParserRegistry& registry) {
    if (task.sourceName || task.source != IdentitySource::window) return task;
    const semantic::ActivityPolicy policy = registry.activity(semantic::ActivityInput{.app = appOf(task),
                                                                                      .window = task.identity,
                                                                                      .documentPath = std::nullopt,
                                                                                      .url = std::nullopt,
                                                                                      .items = {},
                                                                                      .selected = std::nullopt});
    Task presented = task;
    presented.sourceName = policy.sourceName;
    return presented;
}

}  // namespace LocalStore
