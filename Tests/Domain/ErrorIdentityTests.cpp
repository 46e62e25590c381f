#include "Domain/ErrorIdentity.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using Domain::ErrorIdentity;
using Platform::Error;

namespace {

// An error whose causes are held weakly, so that tests can build cyclic graphs that free themselves:
// the test owns every node in `nodes`.
class NodeError final : public Error, public std::enable_shared_from_this<NodeError> {
public:
    NodeError(std::string domain, std::int64_t code) : domain_(std::move(domain)), code_(code) {}

    std::string domain() const override { return domain_; }
    std::int64_t code() const override { return code_; }
    std::optional<Pointer> underlyingError() const override {
        if (!single_) return std::nullopt;
        return single_->lock();
    }
    std::optional<std::vector<Pointer>> underlyingErrors() const override {
        if (!list_) return std::nullopt;
        std::vector<Pointer> result;
        for (const auto& element : *list_) result.push_back(element.lock());
        return result;
    }

    void setSingle(const std::shared_ptr<const Error>& error) { single_ = std::weak_ptr<const Error>(error); }
    void addListed(const std::shared_ptr<const Error>& error) {
        if (!list_) list_.emplace();
        list_->push_back(error);
    }

private:
    std::string domain_;
    std::int64_t code_;
    std::optional<std::weak_ptr<const Error>> single_;
    std::optional<std::vector<std::weak_ptr<const Error>>> list_;
};

struct Graph {
    std::vector<std::shared_ptr<NodeError>> nodes;
    std::shared_ptr<NodeError> add(std::string domain, std::int64_t code) {
        nodes.push_back(std::make_shared<NodeError>(std::move(domain), code));
        return nodes.back();
    }
};

std::vector<ErrorIdentity> ids(std::initializer_list<std::pair<const char*, std::int64_t>> list) {
    std::vector<ErrorIdentity> result;
    for (const auto& [domain, code] : list) result.emplace_back(domain, code);
    return result;
}

}  // namespace

TEST(ErrorIdentity, ChainShapes) {
    {
        SCOPED_TRACE("no underlying errors");
        Platform::PlatformError alone("A", 1);
        EXPECT_EQ(ErrorIdentity::chain(alone), ids({{"A", 1}}));
    }
    {
        SCOPED_TRACE("a repeated identity is walked but not listed again");
        Graph g;
        auto root = g.add("A", 1), same = g.add("A", 1), deeper = g.add("B", 2);
        root->setSingle(same);
        same->setSingle(deeper);
        EXPECT_EQ(ErrorIdentity::chain(*root), ids({{"A", 1}, {"B", 2}}));
    }
    {
        SCOPED_TRACE("a line of six reaches four levels down");
        Graph g;
        std::shared_ptr<NodeError> previous;
        for (int i = 0; i < 6; ++i) {
            auto node = g.add("L", i);
            if (previous) previous->setSingle(node);
            previous = node;
        }
        EXPECT_EQ(ErrorIdentity::chain(*g.nodes[0]), ids({{"L", 0}, {"L", 1}, {"L", 2}, {"L", 3}, {"L", 4}}));
    }
    {
        SCOPED_TRACE("a self-cycle is walked once");
        Graph g;
        auto self = g.add("S", 7);
        self->setSingle(self);
        self->addListed(self);
        EXPECT_EQ(ErrorIdentity::chain(*self), ids({{"S", 7}}));
    }
    {
        SCOPED_TRACE("100 listed errors: the root and the first 15");
        Graph g;
        auto root = g.add("R", 0);
        for (int i = 1; i <= 100; ++i) root->addListed(g.add("E", i));
        std::vector<ErrorIdentity> chain = ErrorIdentity::chain(*root);
        ASSERT_EQ(chain.size(), 16u);
        for (int i = 1; i < 16; ++i) EXPECT_EQ(chain[i], ErrorIdentity("E", i));
    }
    {
        SCOPED_TRACE("breadth first, single cause before listed ones, non-errors counted and skipped");
        Graph g;
        auto root = g.add("R", 0), single = g.add("S", 1), first = g.add("F", 2), second = g.add("G", 3);
        auto child = g.add("C", 4);
        root->addListed(first);
        root->addListed(nullptr);
        root->addListed(second);
        root->setSingle(single);
        single->setSingle(child);
        first->setSingle(root);  // back to an ancestor
        EXPECT_EQ(ErrorIdentity::chain(*root), ids({{"R", 0}, {"S", 1}, {"F", 2}, {"G", 3}, {"C", 4}}));
    }
    {
        SCOPED_TRACE("at most 64 underlying entries are examined");
        Graph g;
        auto root = g.add("R", 0);
        for (int i = 0; i < 70; ++i) root->addListed(nullptr);
        root->addListed(g.add("late", 1));
        EXPECT_EQ(ErrorIdentity::chain(*root), ids({{"R", 0}}));
    }
}

TEST(ErrorIdentity, ChainHoldsNothingOfACyclicGraph) {
    std::vector<std::weak_ptr<NodeError>> watch;
    {
        Graph g;
        auto a = g.add("A", 1), b = g.add("B", 2), c = g.add("C", 3);
        a->setSingle(b);
        b->setSingle(c);
        c->setSingle(a);
        c->addListed(b);
        for (const auto& node : g.nodes) watch.push_back(node);
        EXPECT_EQ(ErrorIdentity::chain(*a), ids({{"A", 1}, {"B", 2}, {"C", 3}}));
    }
    for (const auto& node : watch) EXPECT_TRUE(node.expired());
}

TEST(ErrorIdentity, ChainOfCaughtExceptions) {
    auto inner = std::make_shared<Platform::PlatformError>("Inner", -2);
    auto thrown = std::make_exception_ptr(Platform::PlatformError(
        {.domain = "Outer", .code = 3, .message = "failed", .underlying = inner, .underlyingList = std::nullopt}));
    EXPECT_EQ(ErrorIdentity::chain(thrown), ids({{"Outer", 3}, {"Inner", -2}}));
    EXPECT_EQ(ErrorIdentity::chain(std::make_exception_ptr(std::runtime_error("x"))),
              ids({{"std::runtime_error", 1}}));
    EXPECT_EQ(ErrorIdentity::chain(std::exception_ptr()).size(), 1u);
}

TEST(ErrorIdentity, DomainsAreCutToWholeGraphemes) {
    std::string longDomain(200, 'd');
    EXPECT_EQ(ErrorIdentity(longDomain, 1).domain, std::string(128, 'd'));
    Platform::PlatformError error(longDomain, 1);
    EXPECT_EQ(ErrorIdentity::chain(error).front().domain, std::string(128, 'd'));

    // Flags are two scalars each; a cut never splits one.
    std::string flags;
    for (int i = 0; i < 130; ++i) flags += "\U0001F1EB\U0001F1EE";
    std::string expected;
    for (int i = 0; i < 128; ++i) expected += "\U0001F1EB\U0001F1EE";
    EXPECT_EQ(ErrorIdentity(flags, 0).domain, expected);

    // Decoding keeps what is stored.
    auto decoded = ErrorIdentity::fromJson(Platform::Json::parse(R"({"domain":")" + longDomain + R"(","code":5})"));
    EXPECT_EQ(decoded.domain, longDomain);
    EXPECT_EQ(decoded.code, 5);
}

TEST(ErrorIdentity, TextAndEquality) {
    EXPECT_EQ(ErrorIdentity::text(ids({{"A", 1}, {"B", -2}})), "A 1 \u2192 B -2");
    EXPECT_EQ(ErrorIdentity::text({}), "");
    EXPECT_EQ(ErrorIdentity("A", 1).text(), "A 1");
    EXPECT_EQ(ErrorIdentity("caf\u00e9", 1), ErrorIdentity("cafe\u0301", 1));
    EXPECT_EQ(std::hash<ErrorIdentity>{}(ErrorIdentity("caf\u00e9", 1)),
              std::hash<ErrorIdentity>{}(ErrorIdentity("cafe\u0301", 1)));
    EXPECT_NE(ErrorIdentity("A", 1), ErrorIdentity("A", 2));
}

TEST(ErrorIdentity, Json) {
    ErrorIdentity identity("Platform.DecodingError", -9);
    EXPECT_EQ(Platform::Json::dump(identity.toJson()), R"({"code":-9,"domain":"Platform.DecodingError"})");
    EXPECT_EQ(ErrorIdentity::fromJson(identity.toJson()), identity);
    for (const char* bad : {R"({"domain":"A"})", R"({"code":1})", R"({"domain":1,"code":1})",
                            R"({"domain":"A","code":1.5})", R"({"domain":"A","code":"1"})", "[]"}) {
        EXPECT_THROW(ErrorIdentity::fromJson(Platform::Json::parse(bad)), Platform::DecodingError) << bad;
    }
}
