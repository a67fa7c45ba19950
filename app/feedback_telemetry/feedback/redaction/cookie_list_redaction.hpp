#pragma once
// The value of a Cookie or Set-Cookie header, masked cookie by cookie: names, flags and whatever
// follows the cookie list in a log line stay readable.
#include <string>
#include <string_view>

namespace wayfern::redaction {

// `value` as it stands after the header name and separator: a JSON string literal, a single-quoted
// text or a bare run. The result keeps its quoting.
std::string redactCookieHeaderValue(std::string_view value);

}  // namespace wayfern::redaction
