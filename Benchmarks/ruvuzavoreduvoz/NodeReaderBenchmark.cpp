#include "ruvuzavoreduvoz/Walk/NodeReader.hpp"

#include "Platform/Concurrency/VirtualClock.hpp"
#include "ruvuzavoreduvoz/Privacy/Redaction.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace ruvuzavoreduvoz;
using Platform::AccessibilityElement;
using Platform::AccessibilityReading;

// An application held in memory: each element's batch answer is prepared, so a read costs what
// handing over the values costs and the node reader's own work is what is measured.
class InMemoryAccessibility final : public Platform::Accessibility {
public:
    explicit InMemoryAccessibility(int count) {
        elements_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) elements_.emplace_back("app", std::to_string(i));
        answers_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::vector<AccessibilityElement> children;
            for (int c = 4 * i + 1; c <= 4 * i + 4 && c < count; ++c) children.push_back(elements_[static_cast<std::size_t>(c)]);
            std::vector<AccessibilityReading>& answer = answers_[static_cast<std::size_t>(i)];
            answer.resize(WalkAttributes::count);
            const auto set = [&](std::string_view name, Platform::AccessibilityValue value) {
                answer[WalkAttributes::index().at(name)] = std::move(value);
            };
            const bool leaf = children.empty();
            set("AXRole", std::string(i == 0 ? "AXWindow" : i == 1 ? "AXWebArea" : leaf ? "AXStaticText" : "AXGroup"));
            // 40 bytes of text on every element: 200 KB over 5,000.
            std::string text = "Item " + std::to_string(i) + " of the recommendations list";
            text.resize(40, '.');
            set("AXValue", text);
            set("AXPosition", Platform::AccessibilityPoint{10.0 * (i % 50), 12.0 * (i / 50)});
            set("AXSize", Platform::AccessibilitySize{120, 12});
            set("AXEnabled", true);
            if (i == 1) set("AXURL", Platform::AccessibilityUrl{"https://shop.example.com/recommendations"});
            if (!children.empty()) set("AXChildren", std::move(children));
        }
    }

    const AccessibilityElement& root() const { return elements_.front(); }

    bool isTrusted() override { return true; }
    void requestTrust() override {}
    std::optional<AccessibilityElement> application(std::int32_t) override { return std::nullopt; }
    AccessibilityReading value(const AccessibilityElement&, std::string_view) override { return std::nullopt; }
    std::optional<std::vector<AccessibilityReading>> values(const AccessibilityElement& element,
                                                            std::span<const std::string_view>) override {
        return answers_[std::stoul(element.path())];
    }
    AccessibilityReading parameterizedValue(const AccessibilityElement&, std::string_view,
                                            const Platform::AccessibilityValue&) override {
        return std::nullopt;
    }
    bool setValue(const AccessibilityElement&, std::string_view, const Platform::AccessibilityValue&) override {
        return false;
    }
    void setMessagingTimeout(const AccessibilityElement& element, double seconds) override {
        element.setMessagingTimeout(seconds);
    }

private:
    std::vector<AccessibilityElement> elements_;
    std::vector<std::vector<AccessibilityReading>> answers_;
};

// One walk of 5,000 elements holding 200 KB of text, read and redacted by the node reader, with the
// cache of recent redactions warm from earlier walks (each walk has its own filter). Target: at most
// 20 ms per walk.
void BM_ReadFiveThousandElements(benchmark::State& state) {
    InMemoryAccessibility layer(5000);
    Platform::VirtualClock clock;
    Privacy::SharedRecent recent;
    TreeWalkerConfig config;
    config.maxNodes = 5000;
    config.timeout = 1e9;
    config.maxTextBytes = 400000;
    config.maxTextLength = 400000;

    const auto walk = [&] {
        WalkState walkState{.filter = Privacy::Filter(recent, [](std::string_view text) { return Privacy::redact(text); }),
                            .window = Rect{0, 0, 1000, 800},
                            .reference = Rect{0, 0, 1000, 800},
                            .config = config};
        NodeReader reader(layer, clock, walkState);
        TreeWalkResult result = TreeWalker::walk(layer.root(), config, MacTraversal{}, reader.steps([] { return 0.0; }));
        if (result.nodes.size() != 5000 || walkState.textBytes != 200000) state.SkipWithError("the walk did not read every text");
        return result;
    };
    walk();  // warms the cache of recent redactions
    for (auto _ : state) {
        TreeWalkResult result = walk();
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    state.SetBytesProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_ReadFiveThousandElements)->Unit(benchmark::kMillisecond);

}  // namespace
