#include "semantic/Tree/SemanticTreeBuilder.hpp"

#include <algorithm>

#include "Platform/Foundation/Text.hpp"
#include "semantic/Tree/TreeBuildError.hpp"

namespace semantic {

namespace {
constexpr std::uint32_t semanticTreeBuilderNone = NodeId::none;
}

SemanticTreeBuilder::SemanticTreeBuilder(TreeBudget budget) : budget_(budget) {
    // Room for a typical window up front; the budget bounds how far these can grow.
    constexpr std::int64_t typical = 1024;
    auto expected = static_cast<std::size_t>(std::clamp<std::int64_t>(budget.maxNodes, 0, typical));
    tree_.nodes_.reserve(expected);
    lastChild_.reserve(expected);
    hashes_.reserve(expected * 2);
    keys_.reserve(expected * 2);
    lookup_.reset(expected * 2);
}

std::uint32_t SemanticTreeBuilder::intern(std::string_view text) {
    if (text.empty()) return semanticTreeBuilderNone;
    // ASCII text is its own canonical form; only other text needs normalising for the lookup.
    std::string key;
    std::string_view lookupKey = text;
    if (!::Platform::Text::isAscii(text)) {
        key = ::Platform::Text::normalized(text);
        lookupKey = key;
    }
    const std::size_t hash = std::hash<std::string_view>{}(lookupKey);
    const ::Platform::FlatHashIndex::Probe probe = lookup_.probe(
        hash, [&](std::uint32_t index) { return hashes_[index] == hash && keyOf(index) == lookupKey; });
    if (probe.entry != ::Platform::FlatHashIndex::none) return probe.entry;
    auto length = static_cast<std::int64_t>(text.size());
    if (bytes_ + length > budget_.maxStringBytes) throw TreeBuildError::stringBudgetExceeded(budget_.maxStringBytes);
    auto index = static_cast<std::uint32_t>(tree_.strings_.size());
    tree_.strings_.emplace_back(text);
    hashes_.push_back(hash);
    // A canonical form equal to the text is the text itself.
    keys_.push_back(key == text ? std::string() : std::move(key));
    lookup_.add(probe, [this](std::uint32_t entry) { return hashes_[entry]; });
    bytes_ += length;
    return index;
}

namespace {
std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}
}  // namespace

NodeId SemanticTreeBuilder::push(std::optional<NodeId> parent, const SemanticNodeInput& input) {
    const std::vector<std::string_view> classes(input.classes.begin(), input.classes.end());
    return pushView(parent, SemanticNodeView{.role = input.role,
                                             .subrole = viewOf(input.subrole),
                                             .text = viewOf(input.text),
                                             .title = viewOf(input.title),
                                             .value = viewOf(input.value),
                                             .description = viewOf(input.description),
                                             .identifier = viewOf(input.identifier),
                                             .domIdentifier = viewOf(input.domIdentifier),
                                             .url = viewOf(input.url),
                                             .classes = classes,
                                             .flags = input.flags,
                                             .bounds = input.bounds});
}

NodeId SemanticTreeBuilder::pushView(std::optional<NodeId> parent, const SemanticNodeView& input) {
    if (::Platform::Text::trim(input.role, ::Platform::Text::CharacterClass::whiteSpace).empty()) throw TreeBuildError::emptyRole();
    auto count = static_cast<std::int64_t>(tree_.nodes_.size());
    if (count >= budget_.maxNodes) throw TreeBuildError::nodeBudgetExceeded(budget_.maxNodes);
    if (parent && static_cast<std::int64_t>(parent->rawValue) >= count) throw TreeBuildError::invalidParent(*parent);
    auto classCount = static_cast<std::int64_t>(input.classes.size());
    if (static_cast<std::int64_t>(tree_.classIDs_.size()) + classCount > budget_.maxClasses) {
        throw TreeBuildError::classBudgetExceeded(budget_.maxClasses);
    }
    if (classCount >= 65536) throw TreeBuildError::tooManyClassesOnNode(classCount);

    TreeNode node;
    node.fields[TreeNode::parentSlot] = parent ? parent->rawValue : semanticTreeBuilderNone;
    node.fields[TreeNode::firstChildSlot] = semanticTreeBuilderNone;
    node.fields[TreeNode::nextSiblingSlot] = semanticTreeBuilderNone;
    node.fields[TreeNode::roleSlot] = intern(input.role);
    node.fields[TreeNode::subroleSlot] = intern(input.subrole);
    node.fields[TreeNode::textSlot] = intern(input.text);
    node.fields[TreeNode::titleSlot] = intern(input.title);
    // A value that repeats the text (a node's text is mostly its value) is the text's string.
    node.fields[TreeNode::valueSlot] = input.value && input.text && *input.value == *input.text
                                           ? node.fields[TreeNode::textSlot]
                                           : intern(input.value);
    node.fields[TreeNode::descriptionSlot] = intern(input.description);
    node.fields[TreeNode::identifierSlot] = intern(input.identifier);
    node.fields[TreeNode::domIdentifierSlot] = intern(input.domIdentifier);
    node.fields[TreeNode::classStartSlot] = static_cast<std::uint32_t>(tree_.classIDs_.size());
    for (const std::string_view name : input.classes) tree_.classIDs_.push_back(intern(name));
    node.fields[TreeNode::urlSlot] = intern(input.url);
    node.classLength = static_cast<std::uint16_t>(classCount);
    node.flags = input.flags;
    node.bounds = input.bounds;

    auto id = static_cast<std::uint32_t>(count);
    tree_.nodes_.push_back(node);
    lastChild_.push_back(semanticTreeBuilderNone);
    if (!parent) return NodeId(id);
    std::uint32_t& last = lastChild_[parent->rawValue];
    if (last == semanticTreeBuilderNone) {
        tree_.nodes_[parent->rawValue].fields[TreeNode::firstChildSlot] = id;
    } else {
        tree_.nodes_[last].fields[TreeNode::nextSiblingSlot] = id;
    }
    last = id;
    return NodeId(id);
}

SemanticTree SemanticTreeBuilder::finish() {
    SemanticTree tree = std::move(tree_);
    tree_ = SemanticTree();
    hashes_.clear();
    keys_.clear();
    lookup_.reset();
    lastChild_.clear();
    bytes_ = 0;
    return tree;
}

}  // namespace semantic
