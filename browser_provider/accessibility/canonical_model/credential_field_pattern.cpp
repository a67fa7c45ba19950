#include "browser_provider/accessibility/canonical_model/credential_field_pattern.hpp"

#include <re2/re2.h>

#include <cassert>

namespace browser_provider {

namespace {

// RE2 keeps the match linear in the page's texts. Its \b is the ASCII word boundary, so "\botp\b" is
// "otp" neither preceded nor followed by an ASCII letter, digit or underscore.
constexpr const char* kCredentialFieldExpression =
    R"(user[-_ ]?name|e[-_ ]?mail|one[-_ ]?time[-_ ]?code|password|passcode|passwd|\botp\b|\b(?:2fa|mfa)\b|)"
    R"(phone|mobile|\btel\b)";

const RE2& credentialFieldPattern() {
  static const RE2 pattern = [] {
    RE2::Options options;
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    return RE2(kCredentialFieldExpression, options);
  }();
  assert(pattern.ok());
  return pattern;
}

}  // namespace

bool matchesCredentialFieldPattern(std::string_view hints) {
  return RE2::PartialMatch(hints, credentialFieldPattern());
}

}  // namespace browser_provider
