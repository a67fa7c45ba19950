#include "app/feedback_telemetry/feedback/redaction.hpp"

#include <re2/re2.h>

#include <vector>

#include "app/feedback_telemetry/feedback/cookie_list_redaction.hpp"
#include "app/feedback_telemetry/feedback/json_string_fragment.hpp"
#include "app/feedback_telemetry/feedback/redaction_pattern.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using redaction::beginsWithAnyMask;
using redaction::IcuPattern;
using redaction::Found;
using redaction::rewriteMatches;
using redaction::Verdict;

// API secret keys in their published form start with this prefix.
constexpr std::string_view kSecretApiKeyPrefix = "sk-";

// Ordinary texts settle after one round, or two when a mask exposed a JSON literal.
constexpr int kMaximumRounds = 8;

constexpr std::string_view kJsonStringLiteral = R"("(?:\\.|[^"\\])*")";

std::string pairPattern(std::string_view keys, std::string_view valuePattern) {
  return std::string(R"((?i)(["']?\b)") + std::string(keys) + R"(["']?\s*[:=]\s*))" + std::string(valuePattern);
}

// Rules 1 to 5 apply in both modes, 6 and 7 only in full mode. A rule whose pattern has a group keeps
// the group and writes the replacement after it.
struct TemplateRule {
  IcuPattern pattern;
  std::string replacement;
  bool fullModeOnly = false;
  // The rule skips a value that is already the mask.
  bool skipsMaskedValue = false;
};

std::string valuePattern(std::string_view bareValue) {
  return "(" + std::string(kJsonStringLiteral) + "|'[^']*'|" + std::string(bareValue) + ")";
}

struct Rules {
  IcuPattern jsonStringLiteral{kJsonStringLiteral, {"\""}};
  IcuPattern secretPairs{
      pairPattern(R"((?:access[_-]?token|refresh[_-]?token|id[_-]?token|token|api[_-]?key|password|passwd|secret|)"
                  R"(client_secret|code_verifier|authorization_code|[a-z0-9_-]*token|bearerTokenValue|jwt|)"
                  R"(session[_-]?key))",
                  valuePattern(R"([^\s,;，&}\]]+)")),
      {":", "="}};
  IcuPattern personalPairs{
      pairPattern("(?:prompt|user_input|input_text|phone|mobile)", valuePattern(R"([^\r\n,;，]+)")), {":", "="}};
  IcuPattern authorizationHeaders{
      R"((?i)(["']?\b(?:authorization|proxy-authorization)["']?\s*[:=]\s*))" +
          valuePattern(R"((?:Bearer|Basic)\s+[^\s,;，]+|[^\s,;，]+)"),
      {"uthori"},
      true};
  // The multi-line flag of this rule changes nothing: the pattern has no ^ or $.
  IcuPattern cookieHeaders{R"((?i)(["']?\b(?:cookie|set-cookie)["']?\s*[:=]\s*))" + valuePattern(R"([^\r\n,，]+)"),
                           {"coo"},
                           true};
  std::vector<TemplateRule> templates;

  Rules() {
    const std::string mask(kRedactionMask);
    auto add = [&](IcuPattern pattern, std::string replacement, bool fullModeOnly, bool skipsMaskedValue) {
      templates.push_back({std::move(pattern), std::move(replacement), fullModeOnly, skipsMaskedValue});
    };
    add({R"((?i)([?&](?:code|state|token|key|auth|nonce)=)[^&#\s"'\\,}\]]+)", {"="}}, mask, false, true);
    add({R"((?i)\b(?:Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)", {"bearer", "ba"}, true},
        std::string(kRedactionCredentialMask), false, false);
    add({R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)", {"eyJ"}}, mask, false, false);
    add({R"(\b)" + std::string(kSecretApiKeyPrefix) + R"([A-Za-z0-9_-]{12,}\b)", {kSecretApiKeyPrefix}}, mask,
        false, false);
    add({R"((?i)(https?://)[^/@\s]+:[^/@\s]+@)", {"://"}}, mask + "@", false, false);
    add({R"((?i)\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)", {"@"}}, std::string(kRedactionEmailMask), true, false);
    add({R"((/Users/|/home/)[^/\s"'\\,}]+)", {"/Users/", "/home/"}}, mask, true, true);
  }
};

const Rules& rules() {
  static const Rules compiled;
  return compiled;
}

std::string redactValidText(std::string_view text, bool secretsOnly);

// Pass 1: a JSON string literal is decoded, redacted as a text of its own and written again; one that
// needs no change keeps its escaping byte for byte.
std::string redactJsonStringLiterals(std::string_view text, bool secretsOnly) {
  return rewriteMatches(text, rules().jsonStringLiteral, [&](const Found& found, std::string& replacement) {
    const auto decoded = redaction::decodeJsonStringFragment(found.group(0));
    if (!decoded) return Verdict::kept;
    const std::string redacted = redactValidText(*decoded, secretsOnly);
    if (redacted == *decoded) return Verdict::kept;
    replacement = redaction::encodeJsonStringFragment(redacted);
    return Verdict::replaced;
  });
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
  replacement += redaction::redactCookieHeaderValue(found.group(2));
  return Verdict::replaced;
}

std::string applyTemplate(std::string_view text, const TemplateRule& rule) {
  return rewriteMatches(text, rule.pattern, [&](const Found& found, std::string& replacement) {
    if (rule.skipsMaskedValue && found.after(1).starts_with(kRedactionMask)) return Verdict::notHere;
    replacement = found.group(1);
    replacement += rule.replacement;
    return Verdict::replaced;
  });
}

std::string redactValidText(std::string_view text, bool secretsOnly) {
  const Rules& all = rules();
  std::string result = redactJsonStringLiterals(text, secretsOnly);
  result = rewriteMatches(result, all.secretPairs, maskPairValue);
  if (!secretsOnly) result = rewriteMatches(result, all.personalPairs, maskPairValue);
  result = rewriteMatches(result, all.authorizationHeaders, maskPairValue);
  result = rewriteMatches(result, all.cookieHeaders, maskCookieHeader);
  for (const TemplateRule& rule : all.templates) {
    if (rule.fullModeOnly && secretsOnly) continue;
    result = applyTemplate(result, rule);
  }
  return result;
}

}  // namespace

std::string redactSensitiveText(std::string_view text, bool secretsOnly) {
  // A round can expose what it did not mask: a masked value takes with it a quote, or a control
  // character that kept a JSON literal from decoding, and the next round pairs quotes differently.
  // Rounds repeat until nothing changes, so that redacting a redacted text changes nothing. A text
  // that still changes after a few rounds is built to defeat the rules and is hidden whole.
  std::string current = foundation::text::replacingInvalidUTF8(text);
  for (int round = 0; round < kMaximumRounds; ++round) {
    std::string next = redactValidText(current, secretsOnly);
    if (next == current) return next;
    current = std::move(next);
  }
  return std::string(kRedactionMask);
}

}  // namespace wayfern
