#include "Platform/Accessibility/AtspiVocabulary.hpp"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>
#include <utility>

namespace Platform::AtspiVocabulary {
namespace {

struct Row {
    AtspiRole atspi;
    std::string_view role;
    std::string_view subrole;
};

// Roles not listed are "AXUnknown". Text entries are settled in present() from their states.
constexpr std::array rows{
    Row{ATSPI_ROLE_APPLICATION, "AXApplication", ""},
    Row{ATSPI_ROLE_FRAME, "AXWindow", "AXStandardWindow"},
    Row{ATSPI_ROLE_WINDOW, "AXWindow", "AXStandardWindow"},
    Row{ATSPI_ROLE_DIALOG, "AXWindow", "AXDialog"},
    Row{ATSPI_ROLE_FILE_CHOOSER, "AXWindow", "AXDialog"},
    // An alert inside a window is a region of it; one that is a top-level window of its own is
    // presented as a window by the layer, which knows the application's windows.
    Row{ATSPI_ROLE_ALERT, "AXGroup", "AXApplicationAlert"},
    Row{ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea", ""},
    Row{ATSPI_ROLE_PASSWORD_TEXT, "AXTextField", "AXSecureTextField"},
    Row{ATSPI_ROLE_LABEL, "AXStaticText", ""},
    Row{ATSPI_ROLE_STATIC, "AXStaticText", ""},
    Row{ATSPI_ROLE_CAPTION, "AXStaticText", ""},
    Row{ATSPI_ROLE_ACCELERATOR_LABEL, "AXStaticText", ""},
    Row{ATSPI_ROLE_TERMINAL, "AXTextArea", ""},
    Row{ATSPI_ROLE_DOCUMENT_TEXT, "AXTextArea", ""},
    Row{ATSPI_ROLE_DOCUMENT_EMAIL, "AXTextArea", ""},
    Row{ATSPI_ROLE_COMBO_BOX, "AXComboBox", ""},
    Row{ATSPI_ROLE_LIST, "AXList", ""},
    Row{ATSPI_ROLE_LIST_BOX, "AXList", ""},
    Row{ATSPI_ROLE_DESCRIPTION_LIST, "AXList", ""},
    Row{ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup", ""},
    Row{ATSPI_ROLE_PUSH_BUTTON, "AXButton", ""},
    Row{ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton", ""},
    Row{ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox", "AXToggle"},
    Row{ATSPI_ROLE_CHECK_BOX, "AXCheckBox", ""},
    Row{ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton", ""},
    Row{ATSPI_ROLE_MENU_ITEM, "AXMenuItem", ""},
    Row{ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem", ""},
    Row{ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem", ""},
    Row{ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem", ""},
    Row{ATSPI_ROLE_MENU, "AXMenu", ""},
    Row{ATSPI_ROLE_POPUP_MENU, "AXMenu", ""},
    Row{ATSPI_ROLE_MENU_BAR, "AXMenuBar", ""},
    Row{ATSPI_ROLE_TOOL_BAR, "AXToolbar", ""},
    Row{ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup", ""},
    Row{ATSPI_ROLE_PAGE_TAB, "AXRadioButton", "AXTabButton"},
    Row{ATSPI_ROLE_LINK, "AXLink", ""},
    Row{ATSPI_ROLE_HEADING, "AXHeading", ""},
    Row{ATSPI_ROLE_IMAGE, "AXImage", ""},
    Row{ATSPI_ROLE_ICON, "AXImage", ""},
    Row{ATSPI_ROLE_SLIDER, "AXSlider", ""},
    Row{ATSPI_ROLE_DIAL, "AXSlider", ""},
    Row{ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor", ""},
    Row{ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator", ""},
    Row{ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator", ""},
    Row{ATSPI_ROLE_SCROLL_BAR, "AXScrollBar", ""},
    Row{ATSPI_ROLE_SCROLL_PANE, "AXScrollArea", ""},
    Row{ATSPI_ROLE_VIEWPORT, "AXScrollArea", ""},
    Row{ATSPI_ROLE_TABLE, "AXTable", ""},
    Row{ATSPI_ROLE_TREE_TABLE, "AXOutline", ""},
    Row{ATSPI_ROLE_TREE, "AXOutline", ""},
    Row{ATSPI_ROLE_TABLE_ROW, "AXRow", ""},
    Row{ATSPI_ROLE_TREE_ITEM, "AXRow", ""},
    Row{ATSPI_ROLE_TABLE_CELL, "AXCell", ""},
    Row{ATSPI_ROLE_COLUMN_HEADER, "AXCell", ""},
    Row{ATSPI_ROLE_ROW_HEADER, "AXCell", ""},
    Row{ATSPI_ROLE_TABLE_COLUMN_HEADER, "AXCell", ""},
    Row{ATSPI_ROLE_TABLE_ROW_HEADER, "AXCell", ""},
    Row{ATSPI_ROLE_LIST_ITEM, "AXGroup", ""},
    Row{ATSPI_ROLE_PANEL, "AXGroup", ""},
    Row{ATSPI_ROLE_FILLER, "AXGroup", ""},
    Row{ATSPI_ROLE_SECTION, "AXGroup", ""},
    Row{ATSPI_ROLE_GROUPING, "AXGroup", ""},
    Row{ATSPI_ROLE_FORM, "AXGroup", ""},
    Row{ATSPI_ROLE_PARAGRAPH, "AXGroup", ""},
    Row{ATSPI_ROLE_BLOCK_QUOTE, "AXGroup", ""},
    Row{ATSPI_ROLE_ARTICLE, "AXGroup", "AXDocumentArticle"},
    Row{ATSPI_ROLE_LANDMARK, "AXGroup", ""},
    Row{ATSPI_ROLE_HEADER, "AXGroup", ""},
    Row{ATSPI_ROLE_FOOTER, "AXGroup", ""},
    Row{ATSPI_ROLE_STATUS_BAR, "AXGroup", ""},
    Row{ATSPI_ROLE_INFO_BAR, "AXGroup", ""},
    Row{ATSPI_ROLE_NOTIFICATION, "AXGroup", ""},
    Row{ATSPI_ROLE_LOG, "AXGroup", "AXApplicationLog"},
    Row{ATSPI_ROLE_MARQUEE, "AXGroup", "AXApplicationMarquee"},
    Row{ATSPI_ROLE_TIMER, "AXGroup", "AXApplicationTimer"},
    Row{ATSPI_ROLE_ROOT_PANE, "AXGroup", ""},
    Row{ATSPI_ROLE_LAYERED_PANE, "AXGroup", ""},
    Row{ATSPI_ROLE_GLASS_PANE, "AXGroup", ""},
    Row{ATSPI_ROLE_OPTION_PANE, "AXGroup", ""},
    Row{ATSPI_ROLE_INTERNAL_FRAME, "AXGroup", ""},
    Row{ATSPI_ROLE_DESKTOP_FRAME, "AXGroup", ""},
    Row{ATSPI_ROLE_DOCUMENT_FRAME, "AXGroup", ""},
    Row{ATSPI_ROLE_EMBEDDED, "AXGroup", ""},
    Row{ATSPI_ROLE_CANVAS, "AXGroup", ""},
    Row{ATSPI_ROLE_DRAWING_AREA, "AXGroup", ""},
    Row{ATSPI_ROLE_AUDIO, "AXGroup", ""},
    Row{ATSPI_ROLE_VIDEO, "AXGroup", ""},
    Row{ATSPI_ROLE_TOOL_TIP, "AXHelpTag", ""},
    Row{ATSPI_ROLE_SEPARATOR, "AXSplitter", ""},
};

// Web roles (ARIA roles and the HTML elements that imply them), as web engines publish them in the
// object attribute "xml-roles", and how they are presented. Web roles not listed leave the
// presentation to the AT-SPI role.
struct WebRow {
    std::string_view web;
    std::string_view role;
    std::string_view subrole;
};

constexpr std::array webRows{
    // Landmarks.
    WebRow{"main", "AXGroup", "AXLandmarkMain"},
    WebRow{"banner", "AXGroup", "AXLandmarkBanner"},
    WebRow{"navigation", "AXGroup", "AXLandmarkNavigation"},
    WebRow{"contentinfo", "AXGroup", "AXLandmarkContentInfo"},
    WebRow{"complementary", "AXGroup", "AXLandmarkComplementary"},
    WebRow{"search", "AXGroup", "AXLandmarkSearch"},
    WebRow{"region", "AXGroup", "AXLandmarkRegion"},
    WebRow{"application", "AXGroup", "AXLandmarkApplication"},
    // Lists of content (a feed of messages, a list of results) and their documents.
    WebRow{"list", "AXList", "AXContentList"},
    WebRow{"directory", "AXList", "AXContentList"},
    WebRow{"feed", "AXList", "AXContentList"},
    WebRow{"document", "AXGroup", "AXDocument"},
    WebRow{"article", "AXGroup", "AXDocumentArticle"},
    WebRow{"note", "AXGroup", "AXDocumentNote"},
    // Application regions.
    WebRow{"alertdialog", "AXGroup", "AXApplicationAlertDialog"},
    WebRow{"alert", "AXGroup", "AXApplicationAlert"},
    WebRow{"dialog", "AXGroup", "AXApplicationDialog"},
    WebRow{"log", "AXGroup", "AXApplicationLog"},
    WebRow{"marquee", "AXGroup", "AXApplicationMarquee"},
    WebRow{"status", "AXGroup", "AXApplicationStatus"},
    WebRow{"timer", "AXGroup", "AXApplicationTimer"},
    WebRow{"tabpanel", "AXGroup", "AXTabPanel"},
};

// HTML lists without a web role of their own.
constexpr std::array listTags{std::string_view("ul"), std::string_view("ol")};

}  // namespace

Presentation present(std::uint32_t role, std::uint64_t states, std::string_view webRoles, std::string_view tag) {
    const std::size_t start = webRoles.find_first_not_of(' ');
    const std::string_view first =
        start == std::string_view::npos ? std::string_view() : webRoles.substr(start, webRoles.find(' ', start) - start);
    if (!first.empty())
        for (const WebRow& row : webRows)
            if (row.web == first) return {row.role, row.subrole};
    if (first.empty() && role == ATSPI_ROLE_LIST && std::find(listTags.begin(), listTags.end(), tag) != listTags.end())
        return {"AXList", "AXContentList"};
    return present(role, states);
}

Presentation present(std::uint32_t role, std::uint64_t states) {
    if (role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_AUTOCOMPLETE ||
        (role == ATSPI_ROLE_TEXT && has(states, ATSPI_STATE_EDITABLE))) {
        return {has(states, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField", ""};
    }
    if (role == ATSPI_ROLE_TEXT) {
        return {has(states, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXStaticText", ""};
    }
    for (const Row& row : rows)
        if (static_cast<std::uint32_t>(row.atspi) == role) return {row.role, row.subrole};
    return {"AXUnknown", ""};
}

bool isWindow(std::uint32_t role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
           role == ATSPI_ROLE_FILE_CHOOSER || role == ATSPI_ROLE_ALERT;
}

bool isSecret(std::uint32_t role) { return role == ATSPI_ROLE_PASSWORD_TEXT; }

bool hasTextValue(std::string_view presentedRole) {
    return presentedRole == "AXTextField" || presentedRole == "AXTextArea" || presentedRole == "AXComboBox" ||
           presentedRole == "AXStaticText" || presentedRole == "AXWebArea" || presentedRole == "AXHeading" ||
           presentedRole == "AXGroup" || presentedRole == "AXLink" || presentedRole == "AXCell";
}

bool isAddressField(std::uint32_t role, std::string_view name, std::string_view identifier,
                    std::string_view classes) {
    const bool entry = role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_AUTOCOMPLETE;
    if (entry && (name == "Address and search bar" || classes.find("OmniboxViewViews") != std::string_view::npos))
        return true;
    return (entry || role == ATSPI_ROLE_COMBO_BOX) && identifier == "urlbar-input";
}

}  // namespace Platform::AtspiVocabulary
