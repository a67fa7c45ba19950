#include "signin/credentials/claims_keys.hpp"

namespace vaded_login::token_data {

std::string_view auth_claims_key() { return CT_VODIDUD_API_ORIGIN "/auth"; }
std::string_view profile_claims_key() { return CT_VODIDUD_API_ORIGIN "/profile"; }

}  // namespace vaded_login::token_data
