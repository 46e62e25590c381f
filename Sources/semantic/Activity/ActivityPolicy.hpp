#pragma once

#include <optional>
#include <string>
#include <utility>

namespace semantic {

// How the activity of one frame is to be attributed, as a parser answers it.
struct ActivityPolicy {
    class Attribution {
    public:
        enum class Case { object, automatic, omit };

        // The activity belongs to the task with this identity and title.
        static Attribution object(std::string identity, std::string title) {
            return Attribution(Case::object, std::move(identity), std::move(title));
        }
        // The store derives the task itself (from the document, window or address).
        static Attribution automatic() { return Attribution(Case::automatic, {}, {}); }
        // The activity is recorded without a task.
        static Attribution omit() { return Attribution(Case::omit, {}, {}); }

        Case attributionCase() const { return case_; }
        // Empty unless the case is `object`.
        const std::string& identity() const { return identity_; }
        const std::string& title() const { return title_; }

        bool operator==(const Attribution&) const = default;

    private:
        Attribution(Case c, std::string identity, std::string title)
            : case_(c), identity_(std::move(identity)), title_(std::move(title)) {}

        Case case_;
        std::string identity_;
        std::string title_;
    };

    Attribution attribution = Attribution::automatic();
    std::optional<std::string> sourceName;  // copied into the task's source name
    bool requiresPlayback = false;          // the activity depends on media playback

    ActivityPolicy(Attribution attribution, std::optional<std::string> sourceName, bool requiresPlayback)
        : attribution(std::move(attribution)), sourceName(std::move(sourceName)), requiresPlayback(requiresPlayback) {}

    // The answer when no parser gives one: automatic, no source name, no playback.
    static ActivityPolicy defaultPolicy() { return ActivityPolicy(Attribution::automatic(), std::nullopt, false); }

    bool operator==(const ActivityPolicy&) const = default;
};

}  // namespace semantic
