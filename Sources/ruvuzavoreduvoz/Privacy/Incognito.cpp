#include "ruvuzavoreduvoz/Privacy/Incognito.hpp"

#include "Platform/Foundation/Text.hpp"

#include <string>

namespace ruvuzavoreduvoz {

namespace Text = Platform::Text;

const std::array<std::string_view, 63> Incognito::keywords{
    "incognito", "inprivate", "private browsing", "private window", "private mode", "- private", "(private)",
    "brave private", "inkognito", "privater modus", "privates fenster", "navigation privée", "navigation privee",
    "incógnito", "navegación privada", "navegacion privada", "navegação privada", "navegacao privada", "anônima",
    "anonima", "navigazione anonima", "incognitovenster", "privévenster", "privevenster", "przeglądanie prywatne",
    "przegladanie prywatne", "gizli sekme", "gizli gezinme", "инкогнито", "приватное окно", "інкогніто",
    "приватне вікно", "تصفح متخفي", "تصفح خاص", "गुप्त", "ไม่ระบุตัวตน", "ẩn danh", "anonymní",
    "soukromé prohlížení", "navigare privată", "inkognitó", "privát böngészés", "inkognitofönster",
    "privat surfning", "inkognitovindu", "privat nettlesing", "inkognitovindue", "privat browsing",
    "incognito-ikkuna", "yksityinen selaus", "ανώνυμη περιήγηση", "ιδιωτική περιήγηση", "גלישה בסתר",
    "גלישה פרטית", "シークレット", "プライベートブラウジング", "无痕", "隐身", "隐私浏览", "無痕", "隱私瀏覽",
    "시크릿", "사생활 보호",
};

bool Incognito::isPrivate(std::string_view title, std::optional<std::string_view> identifier) {
    std::string lowered = Text::lowercased(title);
    for (std::string_view keyword : keywords)
        if (Text::containsCanonically(lowered, keyword)) return true;
    std::string loweredIdentifier = Text::lowercased(identifier.value_or(std::string_view()));
    return loweredIdentifier.find("incognito") != std::string::npos ||
           loweredIdentifier.find("private") != std::string::npos;
}

}  // namespace ruvuzavoreduvoz
