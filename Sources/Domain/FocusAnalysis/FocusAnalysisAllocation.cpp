#include "Domain/FocusAnalysis/FocusAnalysisSteps.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace Domain::FocusAnalysisSteps {

using Platform::Instant;

namespace {

// Upper bounds, in seconds, of the first three visit bins; longer visits go to the fourth.
constexpr double binLimits[] = {900, 1800, 3600};

// The stays' pieces are cut at the analysis instant only: a stay that began before the day counts
// whole.
constexpr Instant stayStart(std::numeric_limits<double>::lowest());

constexpr std::uint64_t highBits = 0x8080808080808080ull;

// All the bytes of a text of up to 16 bytes in two words, from which the text can be told given
// its length: the first and the last eight bytes, or four, or the first, middle and last byte. Two
// loads that may overlap, whatever the length.
std::array<std::uint64_t, 2> pack(std::string_view text) {
    const char* bytes = text.data();
    const std::size_t length = text.size();
    std::uint64_t first = 0, last = 0;
    if (length >= 8) {
        std::memcpy(&first, bytes, 8);
        std::memcpy(&last, bytes + length - 8, 8);
    } else if (length >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, bytes, 4);
        std::memcpy(&tail, bytes + length - 4, 4);
        first = head;
        last = tail;
    } else if (length > 0) {
        const auto byte = [&](std::size_t at) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])); };
        first = byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
    }
    return {first, last};
}

bool asciiOnly(std::string_view text) {
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
    return (bits & highBits) == 0;
}

// Two words mixed by a full multiply, folded to 64 bits.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace

SpanTotals::Key::Key(std::string_view taskID, std::string& storage) : text_(taskID) {
    // An ASCII id is its own canonical form; any other is normalised, as canonicallyEqual compares.
    bool ascii;
    if (taskID.size() <= packed) {
        const auto words = pack(taskID);
        ascii = ((words[0] | words[1]) & highBits) == 0;
        words_[0] = words[0];
        words_[1] = words[1];
    } else {
        ascii = asciiOnly(taskID);
    }
    if (!ascii) {
        storage = Platform::Text::normalized(taskID);
        text_ = storage;
        if (text_.size() <= packed) {
            const auto words = pack(text_);
            words_[0] = words[0];
            words_[1] = words[1];
        }
    }
    const std::uint64_t hash = text_.size() <= packed
                                   ? mix(words_[0] ^ 0xa0761d6478bd642full, words_[1] ^ 0xe7037ed1a0b428dbull ^ text_.size())
                                   : std::hash<std::string_view>{}(text_);
    hash_ = static_cast<std::uint32_t>(hash);
}

SpanTotals::SpanTotals(const std::vector<Activity::Span>& spans, const TimeRange& window, Instant after,
                       std::span<const TimeRange> sessions, bool visits)
    : table_(16), window_(window), sessions_(sessions) {
    timeline_.reserve(spans.size());
    if (visits) visits_.bins = {0, 0, 0, 0};
    bool inOrder = true, anyStay = false;
    Instant lastFrom;  // the last stay piece's start
    // Keys are made a few spans ahead and their groups fetched into the cache before they are
    // needed: a day with many tasks keeps its groups in a slower cache than a day with few does, and
    // the spans wait on neither.
    std::array<Key, lookAhead> keys;
    std::array<std::string, lookAhead> storage;
    const auto keyAhead = [&](std::size_t i) {
        // Made in its place: a key copied in would be read back before its parts are all written.
        const Key& key = *std::construct_at(&keys[i % lookAhead], spans[i].taskID, storage[i % lookAhead]);
        __builtin_prefetch(&table_[key.hash_ & (table_.size() - 1)]);
    };
    for (std::size_t i = 0; i < std::min(spans.size(), lookAhead); ++i) keyAhead(i);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        Group& group = groupOf(keys[i % lookAhead]);
        if (i + lookAhead < spans.size()) keyAhead(i + lookAhead);
        const TimeRange& range = spans[i].range;
        if (range.end > after && (!earliestEnd_ || range.end < *earliestEnd_)) earliestEnd_ = range.end;
        // TimeRange::intersection with the stays' window, inline: the window's piece has the same end.
        const Instant to = std::min(range.end, window.end);
        const Instant stayFrom = std::max(range.start, stayStart);
        if (!inOrder || !(to > stayFrom)) continue;
        if (anyStay && stayFrom < lastFrom) {
            inOrder = false;
            continue;
        }
        anyStay = true;
        lastFrom = stayFrom;
        // The window's pieces ascend as the stays' do.
        const Instant from = std::max(range.start, window.start);
        if (to > from) {
            if (!timeline_.empty() && timeline_.back().end >= from) {
                timeline_.back().end = std::max(timeline_.back().end, to);
            } else {
                timeline_.emplace_back(from, to);
            }
        }
        addStay(group, stayFrom, to);
    }
    if (!inOrder) replay(spans);
    for (Group& group : table_) {
        if (group.open) closeStay(group);
    }
}

void SpanTotals::addStay(Group& group, Instant from, Instant to) {
    if (group.open && group.to >= from) {
        group.to = std::max(group.to, to);
        return;
    }
    if (group.open) closeStay(group);
    // Stays start in ascending order, so the sessions they may overlap only move on.
    while (nextSession_ < sessions_.size() && !(sessions_[nextSession_].end > from)) ++nextSession_;
    group.from = from;
    group.to = to;
    group.session = static_cast<std::uint32_t>(nextSession_);
    group.open = true;
}

void SpanTotals::closeStay(Group& group) {
    group.open = false;
    // TimeRange::intersection, inline: the stay's part in the window, if any.
    const Instant from = std::max(group.from, window_.start);
    const Instant to = std::min(group.to, window_.end);
    if (!(to > from)) return;
    group.any = true;
    group.time += to - from;
    // Its time within each session it overlaps, in order, as FocusAnalysis::intersect gives it.
    for (std::size_t k = group.session; k < sessions_.size() && sessions_[k].start < to; ++k) {
        const Instant start = std::max(from, sessions_[k].start);
        const Instant end = std::min(to, sessions_[k].end);
        if (end > start) group.deepWork += end - start;
    }
    if (visits_.bins.empty()) return;
    const double length = group.to - group.from;
    std::size_t bin = 0;
    while (bin < std::size(binLimits) && length > binLimits[bin]) ++bin;
    ++visits_.bins[bin];
}

void SpanTotals::replay(const std::vector<Activity::Span>& spans) {
    // The union as TimeRange::union_ gives it from the pieces in source order.
    std::vector<TimeRange> pieces;
    for (const Activity::Span& span : spans) {
        if (auto piece = span.range.intersection(window_)) pieces.push_back(*piece);
    }
    timeline_ = TimeRange::union_(pieces);
    // The stays in order of their starts, in source order where they start together.
    for (Group& group : table_) {
        group.open = false;
        group.any = false;
        group.time = 0;
        group.deepWork = 0;
    }
    nextSession_ = 0;
    if (!visits_.bins.empty()) visits_.bins = {0, 0, 0, 0};
    struct Stay {
        Instant from;
        std::size_t span;
    };
    std::vector<Stay> stays;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Instant from = std::max(spans[i].range.start, stayStart);
        if (std::min(spans[i].range.end, window_.end) > from) stays.push_back({from, i});
    }
    std::stable_sort(stays.begin(), stays.end(), [](const Stay& a, const Stay& b) { return a.from < b.from; });
    std::string storage;
    for (const Stay& stay : stays) {
        const Activity::Span& span = spans[stay.span];
        addStay(table_[slotOf(Key(span.taskID, storage))], stay.from, std::min(span.range.end, window_.end));
    }
}

bool SpanTotals::matches(const Group& group, const Key& key) const {
    if (group.hash != key.hash_ || group.length != key.text_.size()) return false;
    if (key.text_.size() <= packed) return group.id.words[0] == key.words_[0] && group.id.words[1] == key.words_[1];
    return std::string_view(idText_).substr(group.id.start, group.length) == key.text_;
}

std::size_t SpanTotals::slotOf(const Key& key) const {
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = key.hash_ & mask;
    while (table_[slot].used && !matches(table_[slot], key)) slot = (slot + 1) & mask;
    return slot;
}

SpanTotals::Sums SpanTotals::find(const Key& key) const {
    const Group& group = table_[slotOf(key)];
    if (!group.used) return {};
    return {.any = group.any, .time = group.time, .deepWork = group.deepWork};
}

SpanTotals::Group& SpanTotals::groupOf(const Key& key) {
    std::size_t slot = slotOf(key);
    if (table_[slot].used) return table_[slot];
    // At most half the slots in use, so that probes stay short and one is always free.
    if (2 * (groupCount_ + 1) > table_.size()) {
        std::vector<Group> table(2 * table_.size());
        const std::size_t mask = table.size() - 1;
        for (const Group& group : table_) {
            if (!group.used) continue;
            std::size_t at = group.hash & mask;
            while (table[at].used) at = (at + 1) & mask;
            table[at] = group;
        }
        table_ = std::move(table);
        slot = slotOf(key);
    }
    Group& group = table_[slot];
    group.used = true;
    group.hash = key.hash_;
    group.length = static_cast<std::uint32_t>(key.text_.size());
    if (key.text_.size() <= packed) {
        group.id.words[0] = key.words_[0];
        group.id.words[1] = key.words_[1];
    } else {
        group.id.start = idText_.size();
        idText_.append(key.text_);
    }
    ++groupCount_;
    return group;
}

std::vector<FocusAnalysis::Allocation> allocate(const std::vector<Activity::Task>& tasks,
                                                const SpanTotals& foreground, const SpanTotals& playback) {
    // Rows are ordered by their sums first and take their tasks' copies after: moving whole tasks
    // about while sorting costs more than the rest of this step.
    struct Row {
        const Activity::Task* task;
        double foreground, deepWork, playback;
    };
    std::vector<Row> rows;
    rows.reserve(tasks.size());
    std::string storage;
    for (const auto& task : tasks) {
        const SpanTotals::Key key(task.id, storage);
        const SpanTotals::Sums own = foreground.find(key);
        const SpanTotals::Sums played = playback.find(key);
        if (!own.any && !played.any) continue;
        rows.push_back({
            .task = &task,
            .foreground = own.time,
            .deepWork = own.deepWork,
            .playback = played.time,
        });
    }
    // The rows' places in sorted order, sorted by their foreground time side by side with their
    // indices; the tasks are then copied in their own order, which reads them from memory front to
    // back, each into its place.
    struct Order {
        double foreground;
        std::uint32_t row;
    };
    std::vector<Order> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = {rows[i].foreground, static_cast<std::uint32_t>(i)};
    std::stable_sort(order.begin(), order.end(), [&](const Order& a, const Order& b) {
        if (a.foreground != b.foreground) return a.foreground > b.foreground;
        return Platform::Text::canonicalCompare(rows[a.row].task->id, rows[b.row].task->id) < 0;
    });
    std::vector<std::uint32_t> place(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) place[order[i].row] = static_cast<std::uint32_t>(i);
    std::vector<FocusAnalysis::Allocation> allocation(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FocusAnalysis::Allocation& slot = allocation[place[i]];
        slot.task = *rows[i].task;
        slot.foregroundSeconds = rows[i].foreground;
        slot.deepWorkSeconds = rows[i].deepWork;
        slot.playbackSeconds = rows[i].playback;
    }
    return allocation;
}

}  // namespace Domain::FocusAnalysisSteps
