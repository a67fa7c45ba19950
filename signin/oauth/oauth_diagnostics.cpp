#include "signin/oauth/oauth_diagnostics.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <array>

#include "foundation/json/json_text.hpp"
#include "foundation/text/form_urlencoded.hpp"

namespace vaded_login::oauth {
namespace {

constexpr std::array<std::string_view, 12> kSensitiveQueryNames = {
    "key",          "code",          "token",         "state",         "api_key",       "id_token",
    "access_token", "subject_token", "refresh_token", "code_verifier", "client_secret", "requested_token"};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The JSON writer's string form without its quotation marks.
std::string jsonEscapedForm(std::string_view text) {
  const std::string quoted = foundation::writeJson(foundation::Json(text)).value_or("\"\"");
  return quoted.substr(1, quoted.size() - 2);
}

std::string replacedEverywhere(std::string text, std::string_view needle) {
  if (needle.empty()) return text;
  std::string out;
  std::size_t from = 0;
  for (std::size_t found = text.find(needle); found != std::string::npos; found = text.find(needle, from)) {
    out.append(text, from, found - from);
    out += kRedactedSecret;
    from = found + needle.size();
  }
  out.append(text, from);
  return out;
}

}  // namespace

bool is_sensitive_query_name(std::string_view name) {
  for (const std::string_view sensitive : kSensitiveQueryNames) {
    if (equalsIgnoringAsciiCase(name, sensitive)) return true;
  }
  return false;
}

void redact_sensitive_url_parts(boost::urls::url& url) {
  url.remove_userinfo();
  url.remove_fragment();
  std::vector<foundation::text::FormPair> pairs =
      foundation::text::formUrldecode(url.has_query() ? std::string_view(url.encoded_query()) : "");
  for (auto& [name, value] : pairs) {
    if (is_sensitive_query_name(name)) value = kRedactedQueryValue;
  }
  if (pairs.empty()) {
    url.remove_query();
  } else {
    url.set_encoded_query(foundation::text::formUrlencodePairs(pairs));
  }
}

std::string sanitize_url_for_logging(std::string_view text) {
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::string(kInvalidURL);
  boost::urls::url url(*parsed);
  // The serialisation a WHATWG parser gives: lower-case scheme and host, a root path on a host.
  url.normalize_scheme();
  url.normalize_authority();
  redact_sensitive_url_parts(url);
  std::string loggable(url.buffer());
  if (url.has_authority() && url.encoded_path().empty()) loggable.insert(url.encoded_origin().size(), "/");
  return loggable;
}

std::string redact_request_secrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    out = replacedEverywhere(std::move(out), foundation::text::formUrlencode(secret));
    out = replacedEverywhere(std::move(out), jsonEscapedForm(secret));
    out = replacedEverywhere(std::move(out), secret);
  }
  return out;
}

}  // namespace vaded_login::oauth
