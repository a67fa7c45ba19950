#pragma once
// The application/x-www-form-urlencoded forms of the WHATWG URL Standard, and the stricter
// percent-encoding that keeps only the RFC 3986 unreserved characters.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vaded_login::oauth {

using FormPair = std::pair<std::string, std::string>;

// ASCII letters, digits and "*-._" stay, a space becomes "+", every other byte "%XX" (upper case).
std::string form_urlencode(std::string_view text);
// name=value pairs joined by "&", both sides encoded as above.
std::string form_urlencode_pairs(const std::vector<FormPair>& pairs);

// Splits at "&" (empty pieces skipped), name and value at the first "=", reads "+" as a space,
// decodes "%XX" (a malformed escape stays literal) and replaces invalid UTF-8 by U+FFFD.
std::vector<FormPair> form_urldecode(std::string_view query);

// ASCII letters, digits and "-._~" stay; every other byte becomes "%XX" (a space is "%20").
std::string percent_encode_unreserved(std::string_view text);

}  // namespace vaded_login::oauth
