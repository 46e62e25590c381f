#pragma once

#include "semantic/Parsing/SemanticParser.hpp"

namespace semantic {

// The pages of Amazon's Japanese store shown in Chrome, as generic page items under the key
// namespace "amazon". Every view of one product (and of the front page) shares one canonical address
// and so one key; a product page is titled with the product's own title.
class AmazonParser final : public SemanticParser {
public:
    AmazonParser();

    const ParserManifest& manifest() const override { return manifest_; }
    ParseOutcome parse(const ParseContext& context, const SemanticTree& tree) const override;

private:
    ParserManifest manifest_;
};

}  // namespace semantic
