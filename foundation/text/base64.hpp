#pragma once
// Base64 (RFC 4648 section 4, padded) and base64url (section 5, unpadded on output).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace foundation {

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
// Strict: only the alphabet, correct padding, no white space; anything else gives nothing.
std::optional<std::string> base64Decode(std::string_view text);

std::string base64URLEncode(std::string_view bytes);
// Accepts the unpadded form and the padded form.
std::optional<std::string> base64URLDecode(std::string_view text);

}  // namespace foundation
