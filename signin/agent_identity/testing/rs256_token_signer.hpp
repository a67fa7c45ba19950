#pragma once
// For tests: a fresh RSA key that signs tokens with RS256, and its public half as a JSON Web Key.
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"

namespace vaded_agent_identity::testing {

class Rs256TokenSigner {
 public:
  // The compact token of this header and payload (both JSON texts), signed with this key.
  std::string jwt(std::string_view header, std::string_view payload) const {
    const std::string signed_part = foundation::base64URLEncode(header) + "." + foundation::base64URLEncode(payload);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get());
    EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size());
    std::string signature(length, '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size());
    signature.resize(length);
    return signed_part + "." + foundation::base64URLEncode(signature);
  }

  foundation::JsonObject jwk(std::string_view kid) const {
    return {{"kty", foundation::Json("RSA")}, {"kid", foundation::Json(std::string(kid))}, {"n", foundation::Json(number("n"))},
            {"e", foundation::Json(number("e"))}};
  }

  // {"keys":[<this key under kid>]}
  std::string key_set_json(std::string_view kid) const {
    return *foundation::writeJson(foundation::Json(foundation::JsonObject{
        {"keys", foundation::Json(foundation::JsonArray{foundation::Json(jwk(kid))})}}));
  }

 private:
  std::string number(const char* name) const {
    BIGNUM* value = nullptr;
    EVP_PKEY_get_bn_param(key_.get(), name, &value);
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(value)), '\0');
    BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(value);
    return foundation::base64URLEncode(bytes);
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048}),
                                                          EVP_PKEY_free};
};

}  // namespace vaded_agent_identity::testing
