#include "signin/oauth/pkce_codes.hpp"

#include <openssl/rand.h>

#include <cstdlib>
#include <cstdio>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/base64.hpp"

namespace vaded_login::oauth {
namespace {

std::string randomBase64URL(std::size_t byteCount) {
  std::string bytes(byteCount, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1) {
    // Without a secure random source no sign-in can be made safe; there is nothing to fall back to.
    std::fputs("the system's secure random source failed\n", stderr);
    std::abort();
  }
  return foundation::base64URLEncode(bytes);
}

}  // namespace

std::string generate_state() { return randomBase64URL(32); }

std::string pkce_challenge_for(const std::string& code_verifier) {
  const foundation::Sha256Digest digest = foundation::sha256(code_verifier);
  return foundation::base64URLEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

PkceCodes generate_pkce() {
  PkceCodes codes;
  codes.code_verifier = randomBase64URL(64);
  codes.code_challenge = pkce_challenge_for(codes.code_verifier);
  return codes;
}

}  // namespace vaded_login::oauth
