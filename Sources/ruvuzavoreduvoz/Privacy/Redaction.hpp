#pragma once

#include <string>
#include <string_view>

namespace ruvuzavoreduvoz::Privacy {

// Rewrites a text read from another application before it is kept: every span that one of the
// detection rules recognises (card and social-security numbers, credential addresses, e-mail
// addresses, telephone numbers, IP addresses, tokens and keys of known services, labelled
// passwords and secrets, masked fields, ...) is replaced by a marker naming the rule, such as
// "[EMAIL]". Returns the text unchanged when nothing matches.
//
// First every rule is searched in the original text; then, in rule order, each rule that found
// something replaces all of its matches in the text as the previous rules left it. A rule that
// found nothing in the original is not applied, even where an earlier replacement would make it
// match. Last, addresses in the text lose the values of their secret parameters
// (`AddressSecrets::redact`).
//
// Safe to call from any thread. Never throws: should the regular-expression engine give up on a
// rule for a text (its backtracking limit on huge hostile input), the rule counts as matching and
// the text as the earlier rules left it is replaced by the rule's marker as a whole, so nothing of
// it is kept unredacted.
std::string redact(std::string_view text);

}  // namespace ruvuzavoreduvoz::Privacy
