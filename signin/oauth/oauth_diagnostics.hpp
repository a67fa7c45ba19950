#pragma once
// Keeps the secrets of token requests out of diagnostics: URLs lose their user information, fragment
// and the values of sensitive query parameters; free texts lose every occurrence of the request's secrets.
#include <string>
#include <string_view>
#include <vector>

namespace boost::urls {
class url;
}

namespace vaded_login::oauth {

inline constexpr std::string_view kRedactedSecret = "[REDACTED]";
inline constexpr std::string_view kRedactedQueryValue = "<redacted>";
inline constexpr std::string_view kInvalidURL = "<invalid-url>";

// True for the twelve query names whose values are secrets, ignoring ASCII case.
bool is_sensitive_query_name(std::string_view name);

void redact_sensitive_url_parts(boost::urls::url& url);
// The loggable form of a URL text; "<invalid-url>" when it is no absolute URL.
std::string sanitize_url_for_logging(std::string_view text);
// Each non-empty secret, in its form-encoded, JSON-escaped and raw forms, becomes "[REDACTED]".
std::string redact_request_secrets(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace vaded_login::oauth
