#pragma once

// A window of `count` elements held in memory for the benchmarks: each element's batch answer is
// prepared, so reads cost what handing over the values costs. Element i has elements 4i+1 to 4i+4
// as children; 40 bytes of text each. The application of process 100 has it as its focused window.

#include "Platform/Accessibility/Accessibility.hpp"
#include "ruvuzavoreduvoz/Walk/NodeReader.hpp"

#include <string>
#include <vector>

namespace ruvuzavoreduvoz::benchmarks {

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
    // The application of process `pid`, whose focused window is the root.
    std::optional<AccessibilityElement> application(std::int32_t pid) override {
        if (pid != applicationPid) return std::nullopt;
        return application_;
    }
    AccessibilityReading value(const AccessibilityElement& element, std::string_view attribute) override {
        if (element == application_ && attribute == "AXFocusedWindow") return root();
        if (element == root()) {
            if (attribute == "AXTitle") return std::string("Recommendations");
            if (attribute == "AXPosition") return Platform::AccessibilityPoint{0, 0};
            if (attribute == "AXSize") return Platform::AccessibilitySize{1000, 800};
        }
        return std::nullopt;
    }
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

    static constexpr std::int32_t applicationPid = 100;

private:
    AccessibilityElement application_{"app", "application"};
    std::vector<AccessibilityElement> elements_;
    std::vector<std::vector<AccessibilityReading>> answers_;
};

}  // namespace ruvuzavoreduvoz::benchmarks
