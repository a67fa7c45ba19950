#pragma once
// For tests: a fresh Ed25519 private key as the agent identity stores it (standard base64 of PKCS #8 DER).
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/text/base64.hpp"

namespace vaded_agent_identity::testing {

inline std::string new_ed25519_pkcs8_base64() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(EVP_PKEY2PKCS8(key.get()),
                                                                                PKCS8_PRIV_KEY_INFO_free);
  unsigned char* der = nullptr;
  const int length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der);
  std::string text = foundation::base64Encode(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length)));
  OPENSSL_free(der);
  return text;
}

}  // namespace vaded_agent_identity::testing
