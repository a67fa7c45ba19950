#pragma once
// The random values of one browser sign-in: the OAuth state and the PKCE pair (RFC 7636, method S256).
#include <string>

namespace vaded_login::oauth {

struct PkceCodes {
  std::string code_verifier;   // 86 base64url characters
  std::string code_challenge;  // 43 base64url characters: SHA-256 of the verifier text

  friend bool operator==(const PkceCodes&, const PkceCodes&) = default;
};

// 32 random bytes as base64url without padding (43 characters).
std::string generate_state();
PkceCodes generate_pkce();
// The S256 challenge of a verifier text.
std::string pkce_challenge_for(const std::string& code_verifier);

}  // namespace vaded_login::oauth
