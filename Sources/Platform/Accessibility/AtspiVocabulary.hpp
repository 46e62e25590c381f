#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// How AT-SPI objects are presented in the recorder's vocabulary: one table from AT-SPI roles (with
// the states that refine them) to role and subrole names, and the browsers' address fields.
namespace AtspiVocabulary {

struct Presentation {
    std::string_view role;     // "AXWindow", "AXTextField", ...
    std::string_view subrole;  // empty for none
};

// The role and subrole for an AT-SPI role (AtspiRole) and its state set (bit i = AtspiStateType i).
// Text entries are text areas when multi-line; a password entry is a text field with the subrole
// "AXSecureTextField".
Presentation present(std::uint32_t role, std::uint64_t states);

// The role and subrole of an element of web content, which a web engine describes beside its AT-SPI
// role by its web role: the object attribute "xml-roles" (its first word) or else the element's tag
// ("tag"). Landmarks, content lists, documents, articles and the application regions (dialogs,
// alerts, logs, status) get the subroles the parsers know them by ("AXLandmarkMain",
// "AXContentList", "AXDocument", "AXApplicationAlertDialog", ...); everything else is presented as
// present() presents it.
Presentation present(std::uint32_t role, std::uint64_t states, std::string_view webRoles, std::string_view tag);

// Whether the role is a top-level window's: frames, windows and dialogs.
bool isWindow(std::uint32_t role);

// Whether the role may hold a password or other secret whose text is never read.
bool isSecret(std::uint32_t role);

// Whether an element's text content is its value ("AXValue"): text entries, static texts, terminals
// and documents.
bool hasTextValue(std::string_view presentedRole);

// Whether the element is a browser's address field: an entry named "Address and search bar" or of
// class "OmniboxViewViews", or an entry or combo box with the identifier "urlbar-input". Such fields
// are presented as text fields described as "Address".
bool isAddressField(std::uint32_t role, std::string_view name, std::string_view identifier,
                    std::string_view classes);

// The description given to address fields.
inline constexpr std::string_view addressDescription = "Address";

// Whether bit `state` (an AtspiStateType) is set in `states`.
constexpr bool has(std::uint64_t states, unsigned state) { return state < 64 && ((states >> state) & 1u) != 0; }

}  // namespace AtspiVocabulary
}  // namespace Platform
