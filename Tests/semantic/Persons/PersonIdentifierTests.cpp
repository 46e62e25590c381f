#include "semantic/Persons/PersonIdentifier.hpp"

#include <gtest/gtest.h>

#include <string>

namespace semantic {
namespace {

TEST(PersonIdentifier, NormalizesEmailAddresses) {
    EXPECT_EQ(normalizeEmail("  Ada.Lovelace@Example.ORG \n"), "ada.lovelace@example.org");
    const std::string local(242, 'a');
    EXPECT_EQ(normalizeEmail(local + "@example.org")->size(), 254u);
    for (const std::string& bad : {std::string("ada@example"), std::string("ada@.example.org"),
                                  std::string("ada@example.org."), std::string("@example.org"), std::string("ada@"),
                                  std::string("ada@b@example.org"), std::string("ada lovelace@example.org"),
                                  std::string("ada@exa\u00a0mple.org"), std::string("   "), std::string(),
                                  local + "a@example.org"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(normalizeEmail(bad), std::nullopt);
    }
}

TEST(PersonIdentifier, NormalizedEmailAddressesNormalizeToThemselves) {
    auto repeat = [](std::string_view piece, std::size_t count) {
        std::string text;
        for (std::size_t n = 0; n < count; ++n) text += piece;
        return text;
    };
    const std::string dottedI = "i\u0307";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        // "İ" is two bytes and lowercases to three: 253 bytes would become 377.
        {repeat("\u0130", 124) + "@a.bc", std::nullopt},
        {repeat("\u0130", 84) + "@a.bc", std::nullopt},
        {repeat("\u0130", 83) + "@a.bc", repeat(dottedI, 83) + "@a.bc"},  // exactly 254 bytes
        {"\u0130@EXAMPLE.ORG", dottedI + "@example.org"},
        // A malformed byte is read as U+FFFD, three bytes.
        {repeat("\xFF", 100) + "@a.bc", std::nullopt},
        {"\xFF@a.bc", "\uFFFD@a.bc"},
        // Lowercasing may also shorten a text; the given text is held to the limit all the same.
        {repeat("\u212A", 83) + "@a.bc", repeat("k", 83) + "@a.bc"},
        {repeat("\u212A", 84) + "@a.bc", std::nullopt},
        {"\u03A3\u0391\u03A3@a.bc", "\u03C3\u03B1\u03C2@a.bc"},  // the final sigma
        {"\u01C4\u1E9E@a.bc", "\u01C6\u00DF@a.bc"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        const std::optional<std::string> address = normalizeEmail(value);
        EXPECT_EQ(address, expected);
        if (!address) continue;
        EXPECT_LE(address->size(), 254u);
        EXPECT_EQ(normalizeEmail(*address), address);
        EXPECT_EQ(PersonIdentifier::email(*address), PersonIdentifier::email(value));
    }
}

TEST(PersonIdentifier, NormalizesE164Numbers) {
    EXPECT_EQ(normalizeE164(" +12345678 "), "+12345678");
    EXPECT_EQ(normalizeE164("+123456789012345"), "+123456789012345");
    for (const char* bad : {"+1234567", "+1234567890123456", "+01234567890", "+1 234 567 890", "12345678901",
                            "+", "+١٢٣٤٥٦٧٨٩"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(normalizeE164(bad), std::nullopt);
    }
}

TEST(PersonIdentifier, FactoriesGiveCanonicalIdentifiers) {
    auto native = PersonIdentifier::native(" Slack ", " U123 ");
    ASSERT_TRUE(native);
    EXPECT_EQ(native->identifierCase(), PersonIdentifier::Case::native);
    EXPECT_EQ(native->source(), "slack");
    EXPECT_EQ(native->value(), "U123");
    EXPECT_EQ(PersonIdentifier::native("", "U123"), std::nullopt);
    EXPECT_EQ(PersonIdentifier::native(std::string(65, 's'), "U123"), std::nullopt);
    EXPECT_TRUE(PersonIdentifier::native(std::string(64, 's'), std::string(256, 'v')));
    EXPECT_EQ(PersonIdentifier::native("slack", std::string(257, 'v')), std::nullopt);
    EXPECT_EQ(PersonIdentifier::native("slack", " \n "), std::nullopt);

    EXPECT_EQ(PersonIdentifier::email("A@B.co")->value(), "a@b.co");
    EXPECT_EQ(PersonIdentifier::email("nope"), std::nullopt);
    EXPECT_EQ(PersonIdentifier::e164("+4915112345678")->identifierCase(), PersonIdentifier::Case::e164);
    EXPECT_EQ(PersonIdentifier::e164("004915112345678"), std::nullopt);
    // Same text, different cases: different identifiers.
    EXPECT_NE(PersonIdentifier::native("mail", "a@b.co"), PersonIdentifier::email("a@b.co"));
}

TEST(PersonResolver, ResolvesUniqueAmbiguousAndUnknownIdentifiers) {
    const auto shared = *PersonIdentifier::email("team@example.org");
    const auto ada = *PersonIdentifier::e164("+441234567890");
    const auto grace = *PersonIdentifier::native("slack", "U1");
    const PersonResolver resolver({
        {"person-ada", {shared, ada}},
        {"person-grace", {shared, grace}},
        {"person-grace", {grace}},  // listed twice: stored and counted once
        {"  \n", {*PersonIdentifier::native("slack", "U9")}},
    });
    EXPECT_EQ(resolver.resolve(shared), PersonResolution::ambiguous(2));
    EXPECT_EQ(resolver.resolve(ada), PersonResolution::unique("person-ada"));
    EXPECT_EQ(resolver.resolve(grace), PersonResolution::unique("person-grace"));
    EXPECT_EQ(resolver.resolve(*PersonIdentifier::native("slack", "U9")), PersonResolution::notFound());
    EXPECT_EQ(resolver.identifierCount(), 4);
    EXPECT_EQ(resolver.resolve(grace).status(), "unique");
    EXPECT_EQ(resolver.resolve(shared).status(), "ambiguous");
    EXPECT_EQ(PersonResolution::notFound().status(), "not_found");
}

TEST(PersonResolver, StoresAtMost4096Pairs) {
    std::vector<PersonRecord> records;
    for (int person = 0; person < 50; ++person) {
        PersonRecord record{"person-" + std::to_string(person), {}};
        for (int n = 0; n < 100; ++n)
            record.identifiers.push_back(*PersonIdentifier::native("app", std::to_string(person * 100 + n)));
        records.push_back(std::move(record));
    }
    const PersonResolver resolver(records);
    EXPECT_EQ(resolver.identifierCount(), 4096);
    EXPECT_EQ(resolver.byIdentifier().size(), 4096u);
    EXPECT_EQ(resolver.resolve(*PersonIdentifier::native("app", "4095")), PersonResolution::unique("person-40"));
    EXPECT_EQ(resolver.resolve(*PersonIdentifier::native("app", "4096")), PersonResolution::notFound());
}

}  // namespace
}  // namespace semantic
