#pragma once

#include "Domain/Activity.hpp"
#include "LocalStore/Frames/FrameObjects.hpp"
#include "LocalStore/Frames/Observation.hpp"
#include "LocalStore/Frames/SemanticVersion.hpp"
#include "semantic/Records/SemanticKind.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LocalStore {

// Turns one stored frame into one activity fact: the task the user was on in that frame (asked of
// the parsers, else derived from the document, the window title, the address or the application),
// what its window showed, the frame and item versions behind it, until when it stands, and whether
// the frame breaks the time line.
//
// A plain value that keeps nothing between calls; it never fails.
class ActivityConverter {
public:
    explicit ActivityConverter(semantic::ParserRegistry registry) : registry_(std::move(registry)) {}

    // The fact of `observation`, given the fact of the frame before it. A frame with a gap or
    // without an application, and a frame the parsers leave out, break the time line.
    Domain::Activity::Fact fact(const Observation& observation,
                                const std::optional<Domain::Activity::Fact>& previous) const;

    // What the window of `frame` shows of `task`: the address, the page of the one item that names
    // the task and the kind of the task's object. Every field is absent for a frame with a gap or of
    // another application.
    static Domain::Activity::Object object(const Domain::Activity::Task& task, const FrameObjects& frame,
                                           const semantic::ParserRegistry& registry);

    // The top-level, non-message, non-view versions whose item key names `task`: equal to its
    // identity, or the start of an identity derived from it (scene or version), in order.
    static std::vector<SemanticVersion> named(const Domain::Activity::Task& task,
                                              const std::vector<SemanticVersion>& versions);

    // The kind of a semantic task's object: the parsers' answer, else the one kind its named items
    // share; none for other tasks, for a hidden answer and for items of several kinds.
    static std::optional<semantic::SemanticKind> objectKind(const Domain::Activity::Task& task,
                                                            const std::vector<SemanticVersion>& versions,
                                                            const semantic::ParserRegistry& registry);

    // A stored task ready to show: a window task without a source name gets the one the parsers
    // give its window title; every other task comes back unchanged.
    static Domain::Activity::Task presentation(const Domain::Activity::Task& task,
                                               const semantic::ParserRegistry& registry);

    // The id of a task: the application id, U+001F, the source's text, U+001F and the identity.
    static std::string taskID(std::string_view appID, Domain::Activity::IdentitySource source,
                              std::string_view identity);

private:
    // The host of an http or https address that holds at least one letter or digit, as written.
    static std::optional<std::string> websiteDomain(const std::optional<std::string>& url);

    // The frame's main object: its one top-level candidate, else the one candidate that is
    // selected, focused or interacted with.
    static const SemanticVersion* selectObject(const Observation& observation);

    semantic::ParserRegistry registry_;
};

}  // namespace LocalStore
