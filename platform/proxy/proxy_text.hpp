#pragma once
// Texts the proxy code shares: ASCII lower case, the standard reason phrase of a status.
#include <string>
#include <string_view>

namespace platform::proxy {

std::string asciiLowercase(std::string_view text);

// "Not Found" for 404; empty for a code without one.
std::string_view standardReasonPhrase(int status);

// "HTTP 404 Not Found".
std::string httpStatusText(int status);

}  // namespace platform::proxy
