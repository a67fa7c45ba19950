#include "signin/oauth/service_endpoints.hpp"

namespace vaded_login {

std::string_view default_issuer() { return CT_VODIDUD_ISSUER; }
std::string_view platform_origin() { return CT_VODIDUD_PLATFORM_ORIGIN; }
std::string_view alternative_platform_origin() { return CT_VODIDUD_ALTERNATIVE_PLATFORM_ORIGIN; }
std::string_view auth_claims_key() { return CT_VODIDUD_API_ORIGIN "/auth"; }
std::string_view profile_claims_key() { return CT_VODIDUD_API_ORIGIN "/profile"; }
std::string_view vodidud_backend_base_url() { return CT_VODIDUD_BACKEND_BASE_URL; }

}  // namespace vaded_login
