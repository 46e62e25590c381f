#include "Platform/Accessibility/AtspiVocabulary.hpp"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <string>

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

// Web content names its regions by web role ("xml-roles") and tag; the parsers know them by subrole.
TEST(AtspiVocabularyTests, PresentsWebRolesAsTheSubrolesTheParsersKnow) {
    struct Case {
        AtspiRole role;
        std::string_view webRoles;
        std::string_view tag;
        std::string_view presented;
        std::string_view subrole;
    };
    const Case cases[] = {
        {ATSPI_ROLE_LANDMARK, "main", "main", "AXGroup", "AXLandmarkMain"},
        {ATSPI_ROLE_LANDMARK, "banner", "header", "AXGroup", "AXLandmarkBanner"},
        {ATSPI_ROLE_LANDMARK, "navigation", "nav", "AXGroup", "AXLandmarkNavigation"},
        {ATSPI_ROLE_LANDMARK, "contentinfo", "footer", "AXGroup", "AXLandmarkContentInfo"},
        {ATSPI_ROLE_LANDMARK, "complementary", "aside", "AXGroup", "AXLandmarkComplementary"},
        {ATSPI_ROLE_LIST, "list", "div", "AXList", "AXContentList"},
        {ATSPI_ROLE_LIST, "", "ul", "AXList", "AXContentList"},
        {ATSPI_ROLE_DOCUMENT_FRAME, "document", "div", "AXGroup", "AXDocument"},
        {ATSPI_ROLE_ARTICLE, "article", "article", "AXGroup", "AXDocumentArticle"},
        // A dialog of the page is a region of its window, not a window.
        {ATSPI_ROLE_ALERT, "alertdialog", "div", "AXGroup", "AXApplicationAlertDialog"},
        {ATSPI_ROLE_DIALOG, "dialog", "div", "AXGroup", "AXApplicationDialog"},
        {ATSPI_ROLE_ALERT, "", "", "AXGroup", "AXApplicationAlert"},
        // More than one web role: the first decides.
        {ATSPI_ROLE_LANDMARK, " main region", "div", "AXGroup", "AXLandmarkMain"},
        // Web roles without a subrole, and no web role: the AT-SPI role decides.
        {ATSPI_ROLE_PUSH_BUTTON, "button", "button", "AXButton", ""},
        {ATSPI_ROLE_LIST, "", "menu", "AXList", ""},
        {ATSPI_ROLE_LANDMARK, "", "", "AXGroup", ""},
        {ATSPI_ROLE_DIALOG, "", "", "AXWindow", "AXDialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.webRoles) + "/" + std::string(c.tag));
        const auto presentation = AtspiVocabulary::present(c.role, 0, c.webRoles, c.tag);
        EXPECT_EQ(presentation.role, c.presented);
        EXPECT_EQ(presentation.subrole, c.subrole);
    }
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
