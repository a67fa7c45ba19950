#pragma once
// The bounds of one request to the callback server, and the reading of a complete request's target
// with the same bounds (for the fuzzer and tests; the server reads from its sockets with them).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vaded_login::server {

inline constexpr std::size_t kCallbackRequestHeaderLimit = 16 * 1024;
inline constexpr std::size_t kCallbackRequestBodyLimit = 64 * 1024;

// The request target of the first HTTP/1.x request in `bytes`, or nothing when the bytes do not hold
// one complete request within the bounds.
std::optional<std::string> parse_callback_request_target(std::string_view bytes);

}  // namespace vaded_login::server
