#include "signin/oauth/token_error_detail.hpp"

#include "foundation/json/json_text.hpp"
#include "foundation/text/white_space.hpp"
#include "signin/oauth/oauth_diagnostics.hpp"

namespace vaded_login::oauth {
namespace {

std::optional<std::string> nonBlankString(const foundation::Json* value) {
  if (!value) return std::nullopt;
  const std::string* text = value->ifString();
  if (!text || foundation::text::isBlank(*text)) return std::nullopt;
  return *text;
}

std::string debugOptional(const std::optional<std::string>& value) {
  if (!value) return "None";
  std::string out = "Some(\"";
  for (const char c : *value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\")";
}

}  // namespace

TokenErrorDetail TokenErrorDetail::parse(std::string_view body, const std::vector<std::string>& secrets) {
  const std::string_view trimmed = foundation::text::trimmedWhiteSpace(body);
  std::optional<std::string> code;
  bool codeShownAsMessage = false;
  std::optional<std::string> description;
  const auto parsed = foundation::readJson(trimmed, {.maximumDepth = 64, .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (parsed && parsed->ifObject()) {
    const foundation::Json* error = parsed->find("error");
    if ((code = nonBlankString(error))) {
      codeShownAsMessage = true;
    } else if (error && error->ifObject() && (code = nonBlankString(error->find("code")))) {
      codeShownAsMessage = true;
    } else {
      code = nonBlankString(parsed->find("code"));
    }
    description = nonBlankString(parsed->find("error_description"));
    if (!description && error && error->ifObject()) description = nonBlankString(error->find("message"));
  }
  TokenErrorDetail detail;
  detail.code = code;
  if (code) detail.error_code = redact_request_secrets(*code, secrets);
  if (description) detail.error_message = redact_request_secrets(*description, secrets);
  std::string shown;
  if (description) {
    shown = *description;
  } else if (code && codeShownAsMessage) {
    shown = *code;
  } else if (!trimmed.empty()) {
    shown = std::string(trimmed);
  } else {
    shown = "unknown error";
  }
  detail.message = redact_request_secrets(shown, secrets);
  return detail;
}

std::string TokenErrorDetail::debug_string() const {
  return "TokenErrorDetail { error_code: " + debugOptional(error_code) + ", error_message: " + debugOptional(error_message) +
         ", .. }";
}

}  // namespace vaded_login::oauth
