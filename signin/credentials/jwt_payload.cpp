#include "signin/credentials/jwt_payload.hpp"

#include <array>

#include "foundation/text/base64.hpp"

namespace vaded_login::token_data {

std::expected<foundation::Json, IdTokenInfoError> decode_jwt_payload(std::string_view jwt,
                                                                     std::span<const ListedMembers> listed) {
  std::array<std::string_view, 3> parts;
  std::string_view rest = jwt;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const std::size_t dot = rest.find('.');
    const bool last = dot == std::string_view::npos;
    if (last && index < parts.size() - 1) return std::unexpected(IdTokenInfoError{IdTokenInfoError::Kind::InvalidFormat, {}});
    parts[index] = rest.substr(0, dot);
    rest = last ? std::string_view() : rest.substr(dot + 1);
    if (parts[index].empty()) return std::unexpected(IdTokenInfoError{IdTokenInfoError::Kind::InvalidFormat, {}});
  }
  const std::string_view payload = parts[1];
  std::optional<std::string> bytes;
  if (payload.find('=') == std::string_view::npos) bytes = foundation::base64URLDecode(payload);
  if (!bytes) {
    return std::unexpected(IdTokenInfoError{IdTokenInfoError::Kind::Base64, "Invalid base64url payload encoding"});
  }
  auto json = read_record_json(*bytes, listed, 128);
  if (!json) return std::unexpected(IdTokenInfoError{IdTokenInfoError::Kind::Json, std::move(json).error()});
  return std::move(*json);
}

}  // namespace vaded_login::token_data
