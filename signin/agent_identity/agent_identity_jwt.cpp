#include "signin/agent_identity/agent_identity_jwt.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <array>
#include <memory>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "signin/http/vodidud_hosts.hpp"

namespace vaded_agent_identity {
namespace {

constexpr std::chrono::seconds kExpiryLeeway{60};
constexpr std::array<std::string_view, 11> kClaimKeys = {
    "iss",        "aud",     "iat",   "exp",       "agent_runtime_id",          "agent_private_key",
    "account_id", "vodidud_user_id", "email", "plan_type", "vodidud_account_is_fedramp"};

AgentIdentityError jwt_error(std::string_view message, std::optional<std::string> cause = std::nullopt) {
  return AgentIdentityError{std::string(message), std::move(cause)};
}

// Exactly three non-empty pieces.
std::optional<std::array<std::string_view, 3>> jwt_pieces(std::string_view jwt) {
  std::array<std::string_view, 3> pieces;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const std::size_t dot = jwt.find('.');
    if ((dot == std::string_view::npos) != (index == pieces.size() - 1)) return std::nullopt;
    pieces[index] = jwt.substr(0, dot);
    if (pieces[index].empty()) return std::nullopt;
    jwt = dot == std::string_view::npos ? std::string_view() : jwt.substr(dot + 1);
  }
  return pieces;
}

// Unpadded base64url only.
std::optional<std::string> unpadded_base64url(std::string_view text) {
  if (text.find('=') != std::string_view::npos) return std::nullopt;
  return foundation::base64URLDecode(text);
}

std::expected<foundation::Json, std::string> json_of(std::string_view bytes) {
  auto json = foundation::readJson(bytes);
  if (!json) return std::unexpected(std::string(foundation::describe(json.error())));
  return std::move(*json);
}

using ClaimRead = std::expected<void, std::string>;

ClaimRead read_text_claim(const foundation::Json* value, std::string_view key, std::string& out) {
  if (value == nullptr) return std::unexpected("missing field `" + std::string(key) + "`");
  const std::string* text = value->ifString();
  if (text == nullptr) return std::unexpected("invalid type for `" + std::string(key) + "`, expected a string");
  out = *text;
  return {};
}

ClaimRead read_seconds_claim(const foundation::Json* value, std::string_view key, std::uint64_t& out) {
  if (value == nullptr) return std::unexpected("missing field `" + std::string(key) + "`");
  if (const auto* unsigned_value = value->ifUnsignedInteger()) {
    out = *unsigned_value;
    return {};
  }
  if (const auto* integer = value->ifInteger(); integer != nullptr && *integer >= 0) {
    out = static_cast<std::uint64_t>(*integer);
    return {};
  }
  return std::unexpected("invalid value for `" + std::string(key) + "`, expected a non-negative integer");
}

AgentIdentityResult<AgentIdentityJwtClaims> claims_from_values(std::span<const foundation::Json* const, 11> values) {
  AgentIdentityJwtClaims claims;
  ClaimRead read = read_text_claim(values[0], kClaimKeys[0], claims.iss);
  if (read) read = read_text_claim(values[1], kClaimKeys[1], claims.aud);
  if (read) read = read_seconds_claim(values[2], kClaimKeys[2], claims.iat);
  if (read) read = read_seconds_claim(values[3], kClaimKeys[3], claims.exp);
  if (read) read = read_text_claim(values[4], kClaimKeys[4], claims.agent_runtime_id);
  if (read) read = read_text_claim(values[5], kClaimKeys[5], claims.agent_private_key);
  if (read) read = read_text_claim(values[6], kClaimKeys[6], claims.account_id);
  if (read) read = read_text_claim(values[7], kClaimKeys[7], claims.vodidud_user_id);
  if (read && values[8] != nullptr && !values[8]->isNull()) {
    std::string email;
    read = read_text_claim(values[8], kClaimKeys[8], email);
    claims.email = std::move(email);
  }
  if (read) {
    // A plan name outside the vocabulary is kept as its text; a plan in the one-key object form is known.
    const foundation::Json* plan = values[9];
    const foundation::JsonObject* object = plan != nullptr ? plan->ifObject() : nullptr;
    std::optional<vaded_protocol::auth::KnownPlan> known;
    if (object != nullptr && object->size() == 1 && object->begin()->second.isNull()) {
      known = vaded_protocol::auth::known_plan_from_name(object->begin()->first);
    }
    if (known) {
      claims.plan_type = *known;
    } else if (plan != nullptr && plan->ifString() != nullptr) {
      claims.plan_type = vaded_protocol::auth::plan_type_from_text(*plan->ifString());
    } else {
      read = std::unexpected(plan == nullptr ? std::string("missing field `plan_type`")
                                             : std::string("data did not match any variant of untagged enum PlanType"));
    }
  }
  if (read) {
    if (values[10] == nullptr) {
      read = std::unexpected(std::string("missing field `vodidud_account_is_fedramp`"));
    } else if (const bool* flag = values[10]->ifBool()) {
      claims.vodidud_account_is_fedramp = *flag;
    } else {
      read = std::unexpected(std::string("invalid type for `vodidud_account_is_fedramp`, expected a boolean"));
    }
  }
  if (!read) return std::unexpected(jwt_error(read.error()));
  return claims;
}

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// An RSA public key from the JSON Web Key's "n" and "e".
std::expected<Pkey, std::string> rsa_key_of(const foundation::JsonObject& jwk) {
  const foundation::Json* type = foundation::findMember(jwk, "kty");
  if (type == nullptr || type->ifString() == nullptr || *type->ifString() != "RSA") return std::unexpected("not an RSA key");
  const foundation::Json* modulus_text = foundation::findMember(jwk, "n");
  const foundation::Json* exponent_text = foundation::findMember(jwk, "e");
  if (modulus_text == nullptr || modulus_text->ifString() == nullptr || exponent_text == nullptr ||
      exponent_text->ifString() == nullptr) {
    return std::unexpected("the key lacks its modulus or exponent");
  }
  const auto modulus = foundation::base64URLDecode(*modulus_text->ifString());
  const auto exponent = foundation::base64URLDecode(*exponent_text->ifString());
  if (!modulus || !exponent || modulus->empty() || exponent->empty()) return std::unexpected("the key's numbers are not base64url");
  std::unique_ptr<BIGNUM, decltype(&BN_free)> n(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus->data()), static_cast<int>(modulus->size()), nullptr), BN_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> e(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(exponent->data()), static_cast<int>(exponent->size()), nullptr), BN_free);
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
  if (!n || !e || !build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
    return std::unexpected("the key's numbers could not be taken");
  }
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()), OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                     EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return std::unexpected("the RSA key could not be built");
  }
  return Pkey(key);
}

bool rs256_signature_verifies(EVP_PKEY* key, std::string_view signed_part, const std::string& signature) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
}

const std::string* text_member(const foundation::JsonObject& object, std::string_view key) {
  const foundation::Json* value = foundation::findMember(object, key);
  return value != nullptr ? value->ifString() : nullptr;
}

// Signature, algorithm, the registered claims, then the agent's own claims.
std::expected<AgentIdentityJwtClaims, std::string> verified_claims(std::string_view jwt, const foundation::JsonObject& header,
                                                                   EVP_PKEY* key,
                                                                   std::chrono::system_clock::time_point now) {
  const std::string* algorithm = text_member(header, "alg");
  if (algorithm == nullptr || *algorithm != "RS256") return std::unexpected("the algorithm is not RS256");
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return std::unexpected("the key is not an RSA key");
  const auto pieces = jwt_pieces(jwt);
  if (!pieces) return std::unexpected("the token is not three pieces");
  const auto signature = unpadded_base64url((*pieces)[2]);
  const std::string_view signed_part = jwt.substr(0, (*pieces)[0].size() + 1 + (*pieces)[1].size());
  if (!signature || !rs256_signature_verifies(key, signed_part, *signature)) return std::unexpected("InvalidSignature");
  const auto payload_bytes = unpadded_base64url((*pieces)[1]);
  if (!payload_bytes) return std::unexpected("the payload is not base64url");
  auto payload = json_of(*payload_bytes);
  if (!payload) return std::unexpected(payload.error());
  const foundation::JsonObject* claims = payload->ifObject();
  if (claims == nullptr) return std::unexpected("the claims are not an object");
  const foundation::Json* expiry = foundation::findMember(*claims, "exp");
  std::uint64_t expires = 0;
  if (!read_seconds_claim(expiry, "exp", expires)) return std::unexpected("missing or invalid \"exp\"");
  const auto seconds_now = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (seconds_now >= 0 && static_cast<std::uint64_t>(seconds_now) > expires + kExpiryLeeway.count()) {
    return std::unexpected("ExpiredSignature");
  }
  const std::string* issuer = text_member(*claims, "iss");
  if (issuer == nullptr || *issuer != agent_identity_jwt_issuer()) return std::unexpected("InvalidIssuer");
  const std::string* audience = text_member(*claims, "aud");
  if (audience == nullptr || *audience != kAgentIdentityJwtAudience) return std::unexpected("InvalidAudience");
  auto read = read_agent_identity_claims(*payload);
  if (!read) return std::unexpected(read.error().message);
  return std::move(*read);
}

}  // namespace

std::string agent_identity_jwt_issuer() {
  return "https://" + std::string(vaded_http_client::vodidud_primary_host()) + "/vaded-backend/agent-identity";
}

AgentIdentityResult<JsonWebKeySet> read_json_web_key_set(std::string_view body) {
  auto json = json_of(body);
  if (!json) return std::unexpected(jwt_error(json.error()));
  const foundation::JsonObject* object = json->ifObject();
  const foundation::Json* keys = object != nullptr ? foundation::findMember(*object, "keys") : nullptr;
  if (keys == nullptr || keys->ifArray() == nullptr) return std::unexpected(jwt_error("a key set needs its \"keys\" list"));
  JsonWebKeySet set;
  for (const foundation::Json& key : *keys->ifArray()) {
    if (key.ifObject() == nullptr) return std::unexpected(jwt_error("every key of a key set is an object"));
    set.keys.push_back(*key.ifObject());
  }
  return set;
}

AgentIdentityResult<AgentIdentityJwtClaims> read_agent_identity_claims(const foundation::Json& payload) {
  std::array<const foundation::Json*, 11> values{};
  if (const foundation::JsonObject* object = payload.ifObject()) {
    for (std::size_t index = 0; index < kClaimKeys.size(); ++index) values[index] = foundation::findMember(*object, kClaimKeys[index]);
  } else if (const foundation::JsonArray* array = payload.ifArray()) {
    if (array->size() != kClaimKeys.size()) {
      return std::unexpected(jwt_error("invalid length " + std::to_string(array->size()) +
                                       ", expected struct AgentIdentityJwtClaims with 11 elements"));
    }
    for (std::size_t index = 0; index < kClaimKeys.size(); ++index) values[index] = &(*array)[index];
  } else {
    return std::unexpected(jwt_error("invalid type, expected struct AgentIdentityJwtClaims"));
  }
  return claims_from_values(values);
}

AgentIdentityResult<AgentIdentityJwtClaims> decode_agent_identity_jwt(std::string_view jwt, const JsonWebKeySet* key_set,
                                                                      std::chrono::system_clock::time_point now) {
  if (key_set == nullptr) {
    const auto pieces = jwt_pieces(jwt);
    if (!pieces) return std::unexpected(jwt_error("invalid agent identity JWT format"));
    const auto bytes = unpadded_base64url((*pieces)[1]);
    if (!bytes) return std::unexpected(jwt_error("agent identity JWT payload is not valid base64url", "invalid base64url"));
    auto payload = json_of(*bytes);
    if (!payload) return std::unexpected(jwt_error("agent identity JWT payload is not valid JSON", payload.error()));
    auto claims = read_agent_identity_claims(*payload);
    if (!claims) return std::unexpected(jwt_error("agent identity JWT payload is not valid JSON", claims.error().message));
    return claims;
  }

  const std::string_view header_piece = jwt.substr(0, jwt.find('.'));
  const auto header_bytes = unpadded_base64url(header_piece);
  auto header_json = header_bytes ? json_of(*header_bytes) : std::unexpected(std::string("the header is not base64url"));
  if (header_json && header_json->ifObject() == nullptr) header_json = std::unexpected(std::string("the header is not an object"));
  if (!header_json) return std::unexpected(jwt_error("failed to decode agent identity JWT header", header_json.error()));
  const foundation::JsonObject& header = *header_json->ifObject();
  const std::string* kid = text_member(header, "kid");
  if (kid == nullptr) return std::unexpected(jwt_error("agent identity JWT header does not include a kid"));
  const foundation::JsonObject* chosen = nullptr;
  for (const foundation::JsonObject& key : key_set->keys) {
    const std::string* key_id = text_member(key, "kid");
    if (key_id != nullptr && *key_id == *kid) {
      chosen = &key;
      break;
    }
  }
  if (chosen == nullptr) return std::unexpected(jwt_error("agent identity JWT kid " + *kid + " is not trusted"));
  auto key = rsa_key_of(*chosen);
  if (!key) return std::unexpected(jwt_error("failed to build JWT decoding key", key.error()));
  auto claims = verified_claims(jwt, header, key->get(), now);
  if (!claims) return std::unexpected(jwt_error("failed to verify agent identity JWT", claims.error()));
  return std::move(*claims);
}

}  // namespace vaded_agent_identity
