#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "semantic/Parsing/SemanticParser.hpp"

namespace semantic {

// The database client: its server list, or the table (or other database object) open in a
// connection's window, as one page item without content. Time in the client counts for the
// connection, not for the single table.
class PosticoParser final : public SemanticParser {
public:
    PosticoParser();

    const ParserManifest& manifest() const override { return manifest_; }
    ParseOutcome parse(const ParseContext& context, const SemanticTree& tree) const override;
    std::optional<ActivityPolicy> activity(const ActivityInput& input) const override;
    // The server list and the connections are no task of their own.
    std::optional<ActivityKind> activityKind(const AppIdentity& app, std::string_view identity,
                                             const std::vector<SemanticItem>& items) const override;

    // Whether the identity is the database client on the desktop (its id in any letter case).
    static bool matches(const AppIdentity& app);

private:
    ParserManifest manifest_;
};

}  // namespace semantic
