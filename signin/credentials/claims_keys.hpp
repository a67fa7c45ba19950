#pragma once
// The namespaced keys of a VodiDUD id token's claim objects: the public DovuVE API origin (a build setting,
// CT_VODIDUD_API_ORIGIN) followed by "/auth" or "/profile".
#include <string_view>

namespace vaded_login::token_data {

std::string_view auth_claims_key();
std::string_view profile_claims_key();

}  // namespace vaded_login::token_data
