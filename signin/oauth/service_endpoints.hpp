#pragma once
// Addresses of the outside services the sign-in talks to. They are settings of the build
// (signin/CMakeLists.txt), so a test build can point them elsewhere without touching the code.
#include <string_view>

namespace vaded_login {

// The production OAuth authorization service (no trailing "/").
std::string_view default_issuer();
// The developer platform's production origin and its alternative origin (the only two the success
// pages send a person on to).
std::string_view platform_origin();
std::string_view alternative_platform_origin();
// The ID-token claims that hold the account's authentication details and its profile.
std::string_view auth_claims_key();
std::string_view profile_claims_key();
// The VodiDUD backend base address of the usage request.
std::string_view vodidud_backend_base_url();

}  // namespace vaded_login
