#include "Platform/Accessibility/AtspiVocabulary.hpp"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

namespace Platform {
namespace {

constexpr std::uint64_t bit(AtspiStateType state) { return std::uint64_t{1} << state; }

TEST(AtspiVocabularyTests, PresentsRolesAndStatesInTheRecordersNames) {
    struct Case {
        AtspiRole role;
        std::uint64_t states;
        std::string_view presented;
        std::string_view subrole;
    };
    const Case cases[] = {
        {ATSPI_ROLE_FRAME, 0, "AXWindow", "AXStandardWindow"},
        {ATSPI_ROLE_DIALOG, 0, "AXWindow", "AXDialog"},
        {ATSPI_ROLE_DOCUMENT_WEB, 0, "AXWebArea", ""},
        {ATSPI_ROLE_ENTRY, bit(ATSPI_STATE_SINGLE_LINE), "AXTextField", ""},
        {ATSPI_ROLE_ENTRY, bit(ATSPI_STATE_MULTI_LINE), "AXTextArea", ""},
        // Qt's line and text edits are "text" objects told apart by their states.
        {ATSPI_ROLE_TEXT, bit(ATSPI_STATE_EDITABLE) | bit(ATSPI_STATE_SINGLE_LINE), "AXTextField", ""},
        {ATSPI_ROLE_TEXT, bit(ATSPI_STATE_EDITABLE) | bit(ATSPI_STATE_MULTI_LINE), "AXTextArea", ""},
        {ATSPI_ROLE_TEXT, 0, "AXStaticText", ""},
        {ATSPI_ROLE_PASSWORD_TEXT, bit(ATSPI_STATE_EDITABLE), "AXTextField", "AXSecureTextField"},
        {ATSPI_ROLE_LABEL, 0, "AXStaticText", ""},
        {ATSPI_ROLE_STATIC, 0, "AXStaticText", ""},
        {ATSPI_ROLE_TERMINAL, 0, "AXTextArea", ""},
        {ATSPI_ROLE_COMBO_BOX, 0, "AXComboBox", ""},
        {ATSPI_ROLE_LIST_BOX, 0, "AXList", ""},
        {ATSPI_ROLE_SPLIT_PANE, 0, "AXSplitGroup", ""},
        {ATSPI_ROLE_PUSH_BUTTON, 0, "AXButton", ""},
        {ATSPI_ROLE_MENU_ITEM, 0, "AXMenuItem", ""},
        {ATSPI_ROLE_SECTION, 0, "AXGroup", ""},
        {ATSPI_ROLE_PANEL, 0, "AXGroup", ""},
        {ATSPI_ROLE_INVALID, 0, "AXUnknown", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        const auto presentation = AtspiVocabulary::present(c.role, c.states);
        EXPECT_EQ(presentation.role, c.presented);
        EXPECT_EQ(presentation.subrole, c.subrole);
    }
    EXPECT_TRUE(AtspiVocabulary::isSecret(ATSPI_ROLE_PASSWORD_TEXT));
    EXPECT_FALSE(AtspiVocabulary::isSecret(ATSPI_ROLE_ENTRY));
}

TEST(AtspiVocabularyTests, RecognisesTheBrowsersAddressFields) {
    struct Case {
        const char* what;
        AtspiRole role;
        std::string_view name, identifier, classes;
        bool address;
    };
    const Case cases[] = {
        {"an omnibox by its name", ATSPI_ROLE_ENTRY, "Address and search bar", "", "", true},
        {"an omnibox by its class", ATSPI_ROLE_ENTRY, "Adressleiste", "", "OmniboxViewViews", true},
        {"an urlbar combo box", ATSPI_ROLE_COMBO_BOX, "", "urlbar-input", "", true},
        {"an urlbar entry", ATSPI_ROLE_ENTRY, "Search or enter address", "urlbar-input", "", true},
        {"a page's search field", ATSPI_ROLE_ENTRY, "Search", "q", "search-box", false},
        {"a button of the omnibox class", ATSPI_ROLE_PUSH_BUTTON, "", "", "OmniboxViewViews", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AtspiVocabulary::isAddressField(c.role, c.name, c.identifier, c.classes), c.address);
    }
}

}  // namespace
}  // namespace Platform
