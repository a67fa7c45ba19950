#include "signin/oauth/oauth_error.hpp"

#include "signin/http/status_text.hpp"

#include <boost/beast/http/status.hpp>

#include "signin/oauth/oauth_diagnostics.hpp"

namespace vaded_login::oauth {
namespace {

constexpr std::size_t kRequestIdLimit = 128;

std::string quotedForDebug(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A header value taken only when every byte is a tab or printable ASCII.
bool isCleanHeaderValue(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

}  // namespace

TokenRejection TokenRejection::from_response(const TokenHttpResponse& response, const std::vector<std::string>& secrets) {
  TokenRejection rejection;
  rejection.status = response.status;
  for (const std::string_view name : {"x-request-id", "x-dovuve-request-id", "cf-ray"}) {
    const auto value = response.header(name);
    if (!value) continue;
    if (isCleanHeaderValue(*value)) {
      std::string redacted = redact_request_secrets(*value, secrets);
      if (redacted.size() > kRequestIdLimit) redacted.resize(kRequestIdLimit);
      rejection.request_id = std::move(redacted);
    }
    break;
  }
  if (response.body_read_error) {
    rejection.detail = TokenErrorDetail::parse("", secrets);
    rejection.body_read_error = redact_error_url(*response.body_read_error);
  } else {
    rejection.detail = TokenErrorDetail::parse(response_text(response), secrets);
  }
  return rejection;
}

std::string TokenRejection::to_string() const {
  std::string text = "token endpoint returned status " + vaded_http_client::status_text(status) + ": " + detail.to_string();
  if (request_id) text += " (request id: " + *request_id + ")";
  return text;
}

std::string TokenRejection::debug_string() const {
  return "TokenRejection { status: " + std::to_string(status) + ", request_id: " +
         (request_id ? "Some(" + quotedForDebug(*request_id) + ")" : std::string("None")) +
         ", detail: " + detail.debug_string() + ", body_read_error: " +
         (body_read_error ? "Some(" + quotedForDebug(body_read_error->to_string()) + ")" : std::string("None")) + " }";
}

std::string OAuthError::to_string() const {
  if (const auto* failure = transport()) return "OAuth token request failed: " + failure->error.to_string();
  if (is_invalid_response()) return "OAuth token response is invalid";
  return rejection()->to_string();
}

std::string OAuthError::debug_string() const {
  if (const auto* failure = transport()) return "Transport(" + quotedForDebug(failure->error.to_string()) + ")";
  if (is_invalid_response()) return "InvalidResponse";
  return "Rejected(" + rejection()->debug_string() + ")";
}

}  // namespace vaded_login::oauth
