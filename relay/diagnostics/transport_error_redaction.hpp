#pragma once
// Removing credentials from every failure text that leaves the relay: the request's own credentials,
// URLs (cut to scheme and host), authorization values, signed tokens and secret assignments.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

// `requestSecrets`: the request's "Authorization" value and its route's access token (either may be empty).
std::string redactTransportError(std::string_view text, const std::vector<std::string>& requestSecrets);

// The longest prefix of at most `limit` bytes that is valid UTF-8.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);

}  // namespace relay
