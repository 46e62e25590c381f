// An accessibility service that passes every call to another one, for test doubles that change one
// answer and leave the rest as they are. The counted read is not passed on: it goes through this
// object's own parameterizedValue (the service's default), so a double that changes that read changes
// both.
#pragma once

#include "Platform/Accessibility/Accessibility.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Testing {

class ForwardingAccessibility : public Platform::Accessibility {
public:
    explicit ForwardingAccessibility(Platform::Accessibility& inner) : inner_(inner) {}

    bool isTrusted() override { return inner_.isTrusted(); }
    void requestTrust() override { inner_.requestTrust(); }
    std::optional<Platform::AccessibilityElement> application(std::int32_t pid) override {
        return inner_.application(pid);
    }
    Platform::AccessibilityReading value(const Platform::AccessibilityElement& element,
                                         std::string_view attribute) override {
        return inner_.value(element, attribute);
    }
    std::optional<std::vector<Platform::AccessibilityReading>> values(
        const Platform::AccessibilityElement& element, std::span<const std::string_view> attributes) override {
        return inner_.values(element, attributes);
    }
    Platform::AccessibilityReading parameterizedValue(const Platform::AccessibilityElement& element,
                                                      std::string_view attribute,
                                                      const Platform::AccessibilityValue& parameter) override {
        return inner_.parameterizedValue(element, attribute, parameter);
    }
    bool setValue(const Platform::AccessibilityElement& element, std::string_view attribute,
                  const Platform::AccessibilityValue& value) override {
        return inner_.setValue(element, attribute, value);
    }
    void setMessagingTimeout(const Platform::AccessibilityElement& element, double seconds) override {
        inner_.setMessagingTimeout(element, seconds);
    }
    std::optional<std::uint64_t> changeMark(std::int32_t pid) override { return inner_.changeMark(pid); }
    std::optional<std::uint64_t> contentMark(std::int32_t pid) override { return inner_.contentMark(pid); }
    std::optional<std::uint64_t> contentMarkExceptBounds(std::int32_t pid) override {
        return inner_.contentMarkExceptBounds(pid);
    }
    std::uint64_t addChangeListener(std::function<void()> listener) override {
        return inner_.addChangeListener(std::move(listener));
    }
    void removeChangeListener(std::uint64_t token) override { inner_.removeChangeListener(token); }

protected:
    Platform::Accessibility& inner_;
};

}  // namespace Testing
