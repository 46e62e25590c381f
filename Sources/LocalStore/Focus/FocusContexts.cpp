// Focus contexts: what the user had in front of them at a captured moment, in the compact form the
// model judges; the list of recent contexts, and whether judged contexts still describe their frames.

#include "LocalStore/Focus/FocusProofs.hpp"

#include "Domain/Focus/FocusEvidence.hpp"
#include "Domain/Focus/FocusGap.hpp"
#include "LocalStore/Activity/FactCache.hpp"
#include "LocalStore/Database/SQLite.hpp"
#include "LocalStore/Frames/EvidenceQueries.hpp"
#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/JsonWriter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Events/EventType.hpp"
#include "ruvuzavoreduvoz/Events/TextPhase.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace LocalStore {

namespace {

using Domain::FocusInput;
using Platform::Instant;

// Characters (grapheme clusters) kept of each text.
constexpr std::size_t excerptCharacters = 600;
constexpr std::size_t shapedExcerptCharacters = 400;
constexpr std::size_t interactionTextCharacters = 240;
constexpr std::size_t shapedCharacters = 120;
// Interactions kept per frame, and of those in the model's list.
constexpr std::size_t frameInteractions = 8;
constexpr std::size_t shapedInteractions = 2;
// Rows read per page of a backlog.
constexpr std::int64_t backlogPage = 32;

constexpr std::string_view unconfirmedMaterial = "unconfirmedMaterial";
constexpr std::string_view noEvidence = "noEvidence";
constexpr std::string_view truncatedMark = " [truncated]";

// Frames whose media row has a playback start are playback, never material.
constexpr std::string_view notPlayback =
    "NOT EXISTS(SELECT 1 FROM observation_media m WHERE m.frame_id=o.id AND m.playback_start IS NOT NULL)";

std::string prefix(std::string_view text, std::size_t characters) {
    return std::string(Platform::Text::graphemePrefix(text, characters));
}

std::string join(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

// Title, author and body of one item, each on its own line when present.
std::string itemText(const semantic::SemanticItem& item) {
    std::vector<std::string> lines;
    if (item.title) lines.push_back(*item.title);
    if (item.actor) lines.push_back("Historical author: " + *item.actor);
    if (item.body) lines.push_back(*item.body);
    return join(lines);
}

std::string interactionText(const ruvuzavoreduvoz::UiEvent& event) {
    std::string text(ruvuzavoreduvoz::text(event.data.eventType));
    if (event.data.operation) text += " operation=" + *event.data.operation;
    if (event.data.phase) {
        text += " (";
        text += ruvuzavoreduvoz::text(*event.data.phase);
        text += ")";
    }
    if (const std::optional<std::string>& shown = event.data.text ? event.data.text : event.data.content) {
        text += ": " + prefix(*shown, interactionTextCharacters);
    }
    return text;
}

// The list of contexts being gathered from frames in capture order, with at most one pending
// bridgeable gap.
class Gathering {
public:
    std::vector<FocusInput::Context> result;
    std::optional<FocusInput::Context> pending;

    void consume(FocusInput::Context context, bool pendingParse) {
        if (!context.gap) {
            if (pendingParse || !context.taskID) {
                context.gap = std::string(unconfirmedMaterial);
            } else if (Domain::FocusEvidence::absent(context)) {
                context.gap = std::string(noEvidence);
            }
        }
        if (!context.gap) {
            if (pending) {
                if (context.at - pending->at > FocusProofs::contextBridge) result = {std::move(*pending)};
                pending.reset();
            }
            if (!result.empty() && result.back().materialID == context.materialID &&
                !(result.back().validThrough < context.at)) {
                result.back().validThrough = std::max(result.back().validThrough, context.validThrough);
            } else {
                result.push_back(std::move(context));
            }
        } else if (Domain::FocusGap::bridgeable(*context.gap)) {
            if (!pending) pending = std::move(context);
        } else {
            pending.reset();
            result = {std::move(context)};
        }
    }

    // A bridgeable gap that lasted past `through` begins the list.
    void finish(Instant through) {
        if (pending && through - pending->at > FocusProofs::contextBridge) result = {std::move(*pending)};
        pending.reset();
    }

    std::size_t evidence() const {
        return static_cast<std::size_t>(
            std::count_if(result.begin(), result.end(), [](const FocusInput::Context& c) { return !c.gap; }));
    }
};

void shape(FocusInput::Context& context) {
    if (Platform::Text::graphemeCount(context.excerpt) > shapedExcerptCharacters) {
        context.excerpt = prefix(context.excerpt, shapedExcerptCharacters) + std::string(truncatedMark);
    }
    if (context.interactions.size() > shapedInteractions) {
        context.interactions.erase(context.interactions.begin(),
                                   context.interactions.end() - static_cast<std::ptrdiff_t>(shapedInteractions));
    }
    for (std::string& interaction : context.interactions) interaction = prefix(interaction, shapedCharacters);
    context.title = prefix(context.title, shapedCharacters);
}

}  // namespace

std::string FocusProofs::materialID(const std::optional<std::string>& taskID, const std::string& windowID,
                                    const std::string& itemKeys, const std::string& excerpt,
                                    const std::vector<std::string>& interactions) {
    std::vector<std::string> fields{taskID.value_or(""), windowID, itemKeys, excerpt};
    fields.insert(fields.end(), interactions.begin(), interactions.end());
    return Platform::digestHex(Platform::Sha256::digest(Platform::Json::write(fields)));
}

FocusInput::Context FocusProofs::focusContext(const SQLRow& row) {
    const std::int64_t id = row.integer("id");
    const std::int64_t revision = row.integer("revision");
    if (const auto cached = contextCache_.find(id); cached != contextCache_.end() && cached->second.revision == revision) {
        return cached->second;
    }
    return focusContext(evidence_->observation(row, 0));
}

FocusInput::Context FocusProofs::focusContext(const Observation& observation) {
    std::optional<Domain::Activity::Task> task;
    if (const std::vector<SQLRow> facts = db_->rows("SELECT payload FROM activity_facts WHERE frame_id=?",
                                                    {SQLValue::integer(observation.frameID)});
        !facts.empty()) {
        task = FactCache::decode(facts.front().data("payload")).task;
    }

    const std::unordered_set<std::string> selectedIDs(observation.selectedVersionIDs.begin(),
                                                      observation.selectedVersionIDs.end());
    std::vector<std::string> texts;
    std::vector<std::string> keys;
    for (const SemanticVersion& version : observation.items) {
        if (!selectedIDs.empty() && !selectedIDs.contains(version.versionID)) continue;
        texts.push_back(itemText(version.item));
        keys.push_back(version.item.itemKey);
    }
    std::string excerpt = join(texts);
    if (excerpt.empty()) excerpt = observation.fallback;
    const std::string itemKeys = join(keys);

    const std::optional<std::string> appID = observation.app ? observation.app->appID : std::nullopt;
    const std::string& window = observation.sourceWindowTitle ? *observation.sourceWindowTitle : observation.window;
    const std::optional<std::string> windowID(observation.windowID);
    std::vector<const ruvuzavoreduvoz::UiEvent*> scene;
    for (const ruvuzavoreduvoz::UiEvent& event : observation.interactions) {
        if (event.matchesScene(appID, window, windowID)) scene.push_back(&event);
    }
    const std::size_t skipped = scene.size() > frameInteractions ? scene.size() - frameInteractions : 0;
    std::vector<std::string> interactions;
    for (std::size_t i = skipped; i < scene.size(); ++i) interactions.push_back(interactionText(*scene[i]));

    std::optional<std::string> taskID = task ? std::optional<std::string>(task->id) : std::nullopt;
    std::string material = materialID(taskID, observation.windowID, itemKeys, excerpt, interactions);
    std::string app = task ? task->sourceName.value_or(task->appName)
                           : (observation.app ? observation.app->displayName : std::string());
    FocusInput::Context context({
        .frameID = observation.frameID,
        .at = observation.capturedAt,
        .app = std::move(app),
        .title = task ? task->title : observation.window,
        .excerpt = prefix(excerpt, excerptCharacters),
        .interactions = std::move(interactions),
        .taskID = std::move(taskID),
        .gap = observation.gaps.empty() ? std::nullopt : std::optional<std::string>(observation.gaps.front()),
        .revision = observation.revision,
        .materialID = std::move(material),
        .validThrough = observation.validThrough,
    });
    if (contextCache_.size() >= contextCacheLimit) contextCache_.clear();
    contextCache_.insert_or_assign(observation.frameID, context);
    return context;
}

std::vector<FocusInput::Context> FocusProofs::contexts(Instant since, Instant through, std::optional<Instant> backlog) {
    Gathering gathering;
    const auto consume = [&](const SQLRow& row) {
        const std::optional<std::string> status = row.string("status");
        gathering.consume(focusContext(row), status && *status == "pending");
    };

    std::vector<FocusInput::Context> result;
    if (!backlog) {
        const std::string sql = "SELECT o.* FROM observations o WHERE o.at>=? AND o.at<=? AND " +
                                std::string(notPlayback) + " ORDER BY o.at,o.id";
        for (const SQLRow& row :
             db_->rows(sql, {SQLValue::real(since.unixSeconds()), SQLValue::real(through.unixSeconds())})) {
            consume(row);
        }
        gathering.finish(through);
        result = std::move(gathering.result);
        if (result.size() > contextLimit) {
            result.erase(result.begin(), result.end() - static_cast<std::ptrdiff_t>(contextLimit));
            result.front().gap = std::string(contextLimitGap);
        }
    } else {
        double cursorAt = backlog->unixSeconds();
        std::int64_t cursorID = std::numeric_limits<std::int64_t>::min();
        if (const std::vector<SQLRow> start =
                db_->rows("SELECT o.at,o.id FROM observations o WHERE o.at<=? AND " + std::string(notPlayback) +
                              " ORDER BY o.at DESC,o.id DESC LIMIT 1",
                          {SQLValue::real(backlog->unixSeconds())});
            !start.empty()) {
            cursorAt = start.front().number("at");
            cursorID = start.front().integer("id");
        }
        for (bool first = true; gathering.evidence() <= contextLimit; first = false) {
            const std::string sql = std::string("SELECT o.* FROM observations o WHERE (o.at>? OR o.at=? AND o.id") +
                                    (first ? ">=" : ">") + "?) AND o.at<=? AND " + std::string(notPlayback) +
                                    " ORDER BY o.at,o.id LIMIT " + std::to_string(backlogPage);
            const std::vector<SQLRow> page =
                db_->rows(sql, {SQLValue::real(cursorAt), SQLValue::real(cursorAt), SQLValue::integer(cursorID),
                                SQLValue::real(through.unixSeconds())});
            for (const SQLRow& row : page) consume(row);
            if (static_cast<std::int64_t>(page.size()) < backlogPage) break;
            cursorAt = page.back().number("at");
            cursorID = page.back().integer("id");
        }
        if (gathering.evidence() <= contextLimit) gathering.finish(through);
        std::vector<FocusInput::Context>& gathered = gathering.result;
        for (std::size_t i = 0; i < gathered.size(); ++i) {
            const Instant end =
                i + 1 < gathered.size() ? std::min(gathered[i].validThrough, gathered[i + 1].at) : gathered[i].validThrough;
            if (gathered[i].gap || end > *backlog) result.push_back(gathered[i]);
        }
        if (result.size() > contextLimit) result.resize(contextLimit);
    }
    for (FocusInput::Context& context : result) shape(context);
    return result;
}

bool FocusProofs::current(const std::vector<FocusInput::Context>& contexts) {
    for (const FocusInput::Context& context : contexts) {
        const std::vector<SQLRow> rows =
            db_->rows("SELECT * FROM observations WHERE id=?", {SQLValue::integer(context.frameID)});
        if (rows.empty()) return false;
        if (rows.front().integer("revision") != context.revision) return false;
        if (focusContext(rows.front()).materialID != context.materialID) return false;
    }
    return true;
}

}  // namespace LocalStore
