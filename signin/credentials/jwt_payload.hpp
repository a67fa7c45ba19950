#pragma once
// The payload of a JWT as JSON, read without looking at the header or the signature.
#include <expected>
#include <string_view>

#include "foundation/json/json.hpp"
#include "signin/credentials/claim_reader.hpp"
#include "signin/credentials/id_token_info.hpp"

namespace vaded_login::token_data {

// The first three dot-separated parts must be present and non-empty; the second is unpadded base64url
// (no "=", no stray low bits) holding one JSON value, in which the `listed` claims may not repeat.
std::expected<foundation::Json, IdTokenInfoError> decode_jwt_payload(std::string_view jwt,
                                                                     std::span<const ListedMembers> listed);

}  // namespace vaded_login::token_data
