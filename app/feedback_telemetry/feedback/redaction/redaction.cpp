#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/feedback_telemetry/feedback/redaction/cookie_list_redaction.hpp"
#include "app/feedback_telemetry/feedback/redaction/json_string_fragment.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction_pattern.hpp"
#include "app/feedback_telemetry/feedback/redaction/redaction_shortcuts.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern::redaction {

namespace {

// API secret keys in their published form start with this prefix.
constexpr std::string_view kSecretApiKeyPrefix = "sk-";

// Ordinary texts settle after one round, or two when a mask exposed a JSON literal.
constexpr int kMaximumRounds = 8;

constexpr std::string_view kJsonStringLiteral = R"("(?:\\.|[^"\\])*")";

std::string pairPattern(std::string_view keys, std::string_view valuePattern) {
  return std::string(R"((?i)(["']?\b)") + std::string(keys) + R"(["']?\s*[:=]\s*))" + std::string(valuePattern);
}

std::string valuePattern(std::string_view bareValue) {
  return "(" + std::string(kJsonStringLiteral) + "|'[^']*'|" + std::string(bareValue) + ")";
}

enum class Action {
  maskPairValue,     // passes 2 and 3: group 1 stays, the value in group 2 becomes the mask
  maskCookieHeader,  // pass 4: group 1 stays, the cookies in group 2 are masked one by one
  fillTemplate,      // pass 5: group 1 stays, the rest of the match becomes the rule's replacement
};

// One rule of passes 2 to 5.
struct Rule {
  IcuPattern pattern;
  Action action;
  bool fullModeOnly = false;
  std::string replacement;
  // The template rule skips a value that is already the mask.
  bool skipsMaskedValue = false;
};

std::vector<Rule> orderedRules() {
  const std::string mask(kRedactionMask);
  std::vector<Rule> rules;
  const auto pairs = [&](std::string pattern, Action action, bool fullModeOnly) {
    rules.push_back({IcuPattern(pattern), action, fullModeOnly, {}, false});
  };
  pairs(pairPattern(R"((?:access[_-]?token|refresh[_-]?token|id[_-]?token|token|api[_-]?key|password|passwd|secret|)"
                    R"(client_secret|code_verifier|authorization_code|[a-z0-9_-]*token|bearerTokenValue|jwt|)"
                    R"(session[_-]?key))",
                    valuePattern(R"([^\s,;，&}\]]+)")),
        Action::maskPairValue, false);
  pairs(pairPattern("(?:prompt|user_input|input_text|phone|mobile)", valuePattern(R"([^\r\n,;，]+)")),
        Action::maskPairValue, true);
  pairs(R"((?i)(["']?\b(?:authorization|proxy-authorization)["']?\s*[:=]\s*))" +
            valuePattern(R"((?:Bearer|Basic)\s+[^\s,;，]+|[^\s,;，]+)"),
        Action::maskPairValue, false);
  // The multi-line flag of this rule changes nothing: the pattern has no ^ or $.
  pairs(R"((?i)(["']?\b(?:cookie|set-cookie)["']?\s*[:=]\s*))" + valuePattern(R"([^\r\n,，]+)"),
        Action::maskCookieHeader, false);
  const auto fill = [&](std::string_view pattern, std::string replacement, bool fullModeOnly, bool skipsMaskedValue) {
    rules.push_back({IcuPattern(pattern), Action::fillTemplate, fullModeOnly, std::move(replacement), skipsMaskedValue});
  };
  fill(R"((?i)([?&](?:code|state|token|key|auth|nonce)=)[^&#\s"'\\,}\]]+)", mask, false, true);
  fill(R"((?i)\b(?:Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)", std::string(kRedactionCredentialMask), false, false);
  fill(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)", mask, false, false);
  fill(R"(\b)" + std::string(kSecretApiKeyPrefix) + R"([A-Za-z0-9_-]{12,}\b)", mask, false, false);
  fill(R"((?i)(https?://)[^/@\s]+:[^/@\s]+@)", mask + "@", false, false);
  fill(R"((?i)\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)", std::string(kRedactionEmailMask), true, false);
  fill(R"((/Users/|/home/)[^/\s"'\\,}]+)", mask, true, true);
  return rules;
}

std::vector<const IcuPattern*> patternsOf(const std::vector<Rule>& rules) {
  std::vector<const IcuPattern*> patterns;
  for (const Rule& rule : rules) patterns.push_back(&rule.pattern);
  return patterns;
}

std::uint32_t fullModeOnlyBits(const std::vector<Rule>& rules) {
  std::uint32_t bits = 0;
  for (std::size_t index = 0; index < rules.size(); ++index) {
    if (rules[index].fullModeOnly) bits |= std::uint32_t{1} << index;
  }
  return bits;
}

// What every rule of passes 2 to 5 needs in a text to match it: ':' or '=' (key and header rules, URL
// queries, URL user information), white space (after Bearer or Basic), '@' (e-mail addresses), or one of
// the case-sensitive words of the rules for web tokens ("eyJ"), API keys and home folders. Only a text
// that holds one is searched; most strings of a JSON event hold none. The rules that ignore case need
// only characters outside the letters, so case folding (the Kelvin sign for k, the long s) hides nothing.
enum class ByteRole : std::uint8_t { none, trigger, endsWord, startsWord };

constexpr auto kByteRoles = [] {
  std::array<ByteRole, 256> roles{};
  for (const unsigned char byte : std::string_view(":=@\t\n\v\f\r ")) roles[byte] = ByteRole::trigger;
  // The first bytes of the white space outside ASCII: U+0085, U+00A0, U+1680, U+2000 to U+205F, U+3000.
  for (const unsigned char byte : {0xC2, 0xE1, 0xE2, 0xE3}) roles[byte] = ByteRole::trigger;
  roles['J'] = ByteRole::endsWord;
  roles['-'] = ByteRole::endsWord;
  roles['/'] = ByteRole::startsWord;
  return roles;
}();

bool mayHoldAMatch(std::string_view text) {
  for (std::size_t index = 0; index < text.size(); ++index) {
    switch (kByteRoles[static_cast<unsigned char>(text[index])]) {
      case ByteRole::none:
        break;
      case ByteRole::trigger:
        return true;
      case ByteRole::endsWord:
        if (text.substr(0, index + 1).ends_with("eyJ") || text.substr(0, index + 1).ends_with(kSecretApiKeyPrefix)) {
          return true;
        }
        break;
      case ByteRole::startsWord:
        if (text.substr(index).starts_with("/Users/") || text.substr(index).starts_with("/home/")) return true;
        break;
    }
  }
  return false;
}

struct Rules {
  // Passes 2 to 5 in their order.
  std::vector<Rule> ordered = orderedRules();
  PatternSet searched{patternsOf(ordered)};
  std::uint32_t fullModeOnly = fullModeOnlyBits(ordered);
  std::uint32_t all = (std::uint32_t{1} << ordered.size()) - 1;
};

// Never destroyed: the error-reporting queue's worker still redacts reports while the process's static
// objects are torn down.
const Rules& rules() {
  static const Rules& compiled = *new Rules;
  return compiled;
}

// Passes 2 and 3: the key and its separator stay, the value becomes the mask in the quotes it had. A
// bare value that already begins with a mask is left alone: a second pass over a masked value would
// otherwise swallow what follows it (the closing quote and brace of the JSON around it).
Verdict maskPairValue(const Found& found, std::string& replacement) {
  const char first = found.group(2).front();
  const bool quoted = first == '"' || first == '\'';
  if (!quoted && beginsWithAnyMask(found.from(2))) return Verdict::kept;
  replacement = found.group(1);
  if (quoted) replacement += first;
  replacement += kRedactionMask;
  if (quoted) replacement += first;
  return Verdict::replaced;
}

Verdict maskCookieHeader(const Found& found, std::string& replacement) {
  replacement = found.group(1);
  replacement += redactCookieHeaderValue(found.group(2));
  return Verdict::replaced;
}

std::optional<std::string> apply(const Rule& rule, std::string_view text) {
  switch (rule.action) {
    case Action::maskPairValue:
      return rewriteMatches(text, rule.pattern, maskPairValue);
    case Action::maskCookieHeader:
      return rewriteMatches(text, rule.pattern, maskCookieHeader);
    case Action::fillTemplate:
      break;
  }
  return rewriteMatches(text, rule.pattern, [&](const Found& found, std::string& replacement) {
    if (rule.skipsMaskedValue && found.after(1).starts_with(kRedactionMask)) return Verdict::notHere;
    replacement = found.group(1);
    replacement += rule.replacement;
    return Verdict::replaced;
  });
}

struct Round {
  std::optional<std::string> text;  // nothing when the text comes out as it went in
  bool laterPassesChanged = false;  // passes 2 to 5 changed what pass 1 gave them
};

Round redactOnce(std::string_view text, bool secretsOnly, Shortcuts shortcuts, bool laterPassesSettled);

// Pass 1: a JSON string literal is decoded, redacted as a text of its own and written again; one that
// needs no change keeps its escaping byte for byte.
std::optional<std::string> redactJsonStringLiterals(std::string_view text, bool secretsOnly, Shortcuts shortcuts) {
  const auto find = [](std::string_view searched, std::size_t position, Found& found) {
    const auto literal = findJsonStringLiteral(searched, position);
    if (literal) found.groups = {*literal, *literal, *literal};
    return literal.has_value();
  };
  std::string storage;
  return rewriteMatches(text, find, [&](const Found& found, std::string& replacement) {
    const auto decoded = decodeJsonStringFragment(found.group(0), storage);
    if (!decoded) return Verdict::kept;
    const auto redacted = redactOnce(*decoded, secretsOnly, shortcuts, false).text;
    if (!redacted) return Verdict::kept;
    replacement = encodeJsonStringFragment(*redacted);
    return Verdict::replaced;
  });
}

// One round of the five passes. With shortcuts, a text without a quote and without what any rule needs
// is left as it is; a rule runs only when one scan for all rules found its pattern in the text as it
// stands; and when passes 2 to 5 changed nothing in the round before (`laterPassesSettled`) and pass 1
// changes nothing now, they would see the same text again and are not run.
Round redactOnce(std::string_view text, bool secretsOnly, Shortcuts shortcuts, bool laterPassesSettled) {
  const bool shortcutsTaken = shortcuts == Shortcuts::taken;
  if (shortcutsTaken && text.find('"') == std::string_view::npos && !mayHoldAMatch(text)) return {};
  const Rules& all = rules();
  Round round{redactJsonStringLiterals(text, secretsOnly, shortcuts)};
  if (shortcutsTaken && laterPassesSettled && !round.text) return {};
  std::string_view current = round.text ? std::string_view(*round.text) : text;
  const auto candidates = [&] {
    if (!shortcutsTaken) return all.all;
    return mayHoldAMatch(current) ? all.searched.matching(current) : 0;
  };
  const std::uint32_t active = secretsOnly ? all.all & ~all.fullModeOnly : all.all;
  std::uint32_t found = candidates();
  for (std::size_t index = 0; index < all.ordered.size(); ++index) {
    if ((active & found & (std::uint32_t{1} << index)) == 0) continue;
    std::optional<std::string> next = apply(all.ordered[index], current);
    if (!next) continue;
    round.text = std::move(next);
    round.laterPassesChanged = true;
    current = *round.text;
    // A rewritten text can hold matches the first scan did not see, for the rules still to come.
    if ((active >> (index + 1)) != 0) found = candidates();
  }
  if (round.text && *round.text == text) round.text.reset();
  return round;
}

}  // namespace

std::string redactSensitiveText(std::string_view text, bool secretsOnly, Shortcuts shortcuts) {
  // A round can expose what it did not mask: a masked value takes with it a quote, or a control
  // character that kept a JSON literal from decoding, and the next round pairs quotes differently.
  // Rounds repeat until nothing changes, so that redacting a redacted text changes nothing. A text
  // that still changes after a few rounds is built to defeat the rules and is hidden whole.
  std::string current = foundation::text::replacingInvalidUTF8(text);
  bool laterPassesSettled = false;
  for (int round = 0; round < kMaximumRounds; ++round) {
    Round next = redactOnce(current, secretsOnly, shortcuts, laterPassesSettled);
    if (!next.text) return current;
    current = std::move(*next.text);
    laterPassesSettled = !next.laterPassesChanged;
  }
  return std::string(kRedactionMask);
}

}  // namespace wayfern::redaction

namespace wayfern {

std::string redactSensitiveText(std::string_view text, bool secretsOnly) {
  return redaction::redactSensitiveText(text, secretsOnly, redaction::Shortcuts::taken);
}

}  // namespace wayfern
