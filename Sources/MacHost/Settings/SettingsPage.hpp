#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {

// A page of the settings window, with what the sidebar shows of it.
class SettingsPage {
public:
    // In the order of the sidebar.
    enum Value : std::uint8_t { review, activity, general, appearance, privacy };

    // A heading of the sidebar with its pages.
    struct Group {
        std::optional<std::string> title;
        std::vector<SettingsPage> pages;

        friend bool operator==(const Group&, const Group&) = default;
    };

    constexpr SettingsPage(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The case name: "review", "activity", ...
    std::string_view name() const;
    // The key of the title in the text tables ("复盘", ...), and the title in the current interface
    // language, looked up at each call.
    std::string_view titleKey() const;
    std::string title() const;
    // The name of the page's symbol; the views draw the bundled picture of that name.
    std::string_view symbol() const;
    // The page's position from 1 to 5 as one digit, bound with the shortcut modifier.
    std::string shortcut() const;
    // "tolvi.settings." followed by the case name.
    std::string accessibilityIdentifier() const;

    static const std::array<SettingsPage, 5>& allCases();

    // The sidebar's headings in order, their titles looked up at each call: "记录" over review and
    // activity, "App" (in no text table, so the same in every language) over the other three.
    static std::vector<Group> groups();

private:
    Value value_;
};

}  // namespace MacHost

template <>
struct std::hash<MacHost::SettingsPage> {
    std::size_t operator()(MacHost::SettingsPage page) const noexcept {
        return std::hash<int>{}(static_cast<MacHost::SettingsPage::Value>(page));
    }
};
