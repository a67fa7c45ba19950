#pragma once
// The application/x-www-form-urlencoded forms of the WHATWG URL Standard, and the stricter
// percent-encoding that keeps only the RFC 3986 unreserved characters.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation::text {

using FormPair = std::pair<std::string, std::string>;

// ASCII letters, digits and "*-._" stay, a space becomes "+", every other byte "%XX" (upper case).
std::string formUrlencode(std::string_view text);
// name=value pairs joined by "&", both sides encoded as above.
std::string formUrlencodePairs(const std::vector<FormPair>& pairs);

// Splits at "&" (empty pieces skipped), name and value at the first "=", reads "+" as a space,
// decodes "%XX" (a malformed escape stays literal) and replaces invalid UTF-8 by U+FFFD.
std::vector<FormPair> formUrldecode(std::string_view query);

// ASCII letters, digits and "-._~" stay; every other byte becomes "%XX" (a space is "%20").
std::string percentEncodeUnreserved(std::string_view text);

}  // namespace foundation::text
