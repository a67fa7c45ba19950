#pragma once
// For tests: unsigned three-part JWTs around a payload, and VodiDUD id tokens with the usual claims.
#include <string>
#include <string_view>

#include "foundation/text/base64.hpp"
#include "signin/oauth/service_endpoints.hpp"

namespace vaded_login::testing {

inline std::string jwt_with_payload(std::string_view payload_json) {
  return foundation::base64URLEncode(R"({"alg":"none","typ":"JWT"})") + "." +
         foundation::base64URLEncode(payload_json) + ".c2lnbmF0dXJl";
}

// An id token of an account: e-mail, plan and account id in the auth claim object.
inline std::string id_token_for(std::string_view account_id, std::string_view email = "person@example.com",
                                std::string_view plan = "plus") {
  const std::string auth_key(auth_claims_key());
  return jwt_with_payload("{\"email\":\"" + std::string(email) + "\",\"" + auth_key +
                          "\":{\"vodidud_plan_type\":\"" + std::string(plan) +
                          "\",\"vodidud_user_id\":\"user-1\",\"vodidud_account_id\":\"" + std::string(account_id) +
                          "\"}}");
}

}  // namespace vaded_login::testing
