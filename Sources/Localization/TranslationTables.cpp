#include "Localization/TranslationTables.hpp"

#include "Localization/Tables/Tables.hpp"
#include "Localization/Term.hpp"

#include <optional>

namespace Localization {

namespace {

// The shown text says what is true of this system: a Linux computer, whose on-device model is
// whatever model backend it has.
constexpr std::array<Translation, 8> simplifiedChineseDisplay{{
    {"活动记录保存在本机。专注分类使用 Apple 端侧模型。", "活动记录保存在本机。专注分类使用端侧模型。"},
    {"请在系统设置中开启 Apple Intelligence", "端侧模型尚未开启"},
    {"Apple 本地模型尚未就绪", "本地模型尚未就绪"},
    {"登录 Mac 时自动打开 Tolvi", "登录电脑时自动打开 Tolvi"},
    {"Apple Intelligence 不可用，原因未知", "端侧模型不可用，原因未知"},
    {"这台 Mac 不支持 Apple Intelligence", "这台电脑没有受支持的端侧模型"},
    {"记录、分析与网站图标缓存只在这台 Mac 上；网站图标直接向该网站获取。",
     "记录、分析与网站图标缓存只在这台电脑上；网站图标直接向该网站获取。"},
    {"关闭时，重启或重新登录 Mac 后需手动打开 Tolvi，否则不会记录",
     "关闭时，重启或重新登录电脑后需手动打开 Tolvi，否则不会记录"},
}};

template <class Table>
std::optional<std::string_view> find(const Table& table, std::string_view key) {
    auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::span<const Translation> translationList(Language language) {
    switch (language) {
        case Language::english: return Tables::english;
        case Language::japanese: return Tables::japanese;
        case Language::traditionalChinese: return Tables::traditionalChinese;
        case Language::korean: return Tables::korean;
        case Language::french: return Tables::french;
        case Language::german: return Tables::german;
        case Language::italian: return Tables::italian;
        case Language::spanish: return Tables::spanish;
        case Language::brazilianPortuguese: return Tables::brazilianPortuguese;
        case Language::europeanPortuguese: return Tables::europeanPortuguese;
        case Language::dutch: return Tables::dutch;
        case Language::danish: return Tables::danish;
        case Language::norwegian: return Tables::norwegian;
        case Language::swedish: return Tables::swedish;
        case Language::turkish: return Tables::turkish;
        case Language::vietnamese: return Tables::vietnamese;
        case Language::simplifiedChinese: return {};
    }
    return {};
}

std::span<const Translation> simplifiedChineseDisplayTexts() { return simplifiedChineseDisplay; }

Translations::Translations(const Lists& lists, std::span<const Translation> simplifiedChineseDisplay) {
    for (Language language : Language::allCases()) {
        if (language == Language::simplifiedChinese) continue;
        Table& table = tables_[language];
        table.emplace("App", "App");
        for (const Translation& entry : lists(language)) table.insert_or_assign(entry.key, entry.text);
    }
    for (const Translation& entry : simplifiedChineseDisplay) simplifiedChineseDisplay_.emplace(entry.key, entry.text);
}

const Translations& Translations::compiled() {
    static const Translations translations(translationList, simplifiedChineseDisplayTexts());
    return translations;
}

std::string Translations::text(std::string_view key, Language language) const {
    if (language == Language::simplifiedChinese)
        return Term::name(find(simplifiedChineseDisplay_, key).value_or(key), language);
    if (std::optional<std::string_view> translation = find(tables_[language], key))
        return Term::name(*translation, language);
    if (std::optional<std::string_view> english = find(tables_[Language::english], key)) return std::string(*english);
    return std::string(key);
}

std::unordered_set<std::string_view> Translations::keys(Language language) const {
    std::unordered_set<std::string_view> result;
    for (const auto& [key, translation] : tables_[language]) result.insert(key);
    return result;
}

}  // namespace Localization
