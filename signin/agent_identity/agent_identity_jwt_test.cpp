#include "signin/agent_identity/agent_identity_jwt.hpp"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"

namespace vaded_agent_identity {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

constexpr std::uint64_t kIssuedAt = 1'700'000'000;
const system_clock::time_point kNow = system_clock::time_point(seconds(kIssuedAt + 100));

std::string url64(std::string_view bytes) { return foundation::base64URLEncode(bytes); }

std::string claims_json(std::string_view extra = "", std::uint64_t exp = kIssuedAt + 3600, std::string_view aud = R"("vaded-app-server")",
                        const std::string& issuer = agent_identity_jwt_issuer()) {
  return R"({"iss":")" + issuer + R"(","aud":)" + std::string(aud) + R"(,"iat":)" + std::to_string(kIssuedAt) +
         R"(,"exp":)" + std::to_string(exp) +
         R"(,"agent_runtime_id":"runtime-1","agent_private_key":"a2V5","account_id":"account-1",)"
         R"("vodidud_user_id":"user-1","plan_type":"plus","vodidud_account_is_fedramp":false)" +
         std::string(extra) + "}";
}

std::string without(std::string text, std::string_view piece) { return text.erase(text.find(piece), piece.size()); }

std::string unsigned_jwt(std::string_view payload) { return url64(R"({"alg":"none"})") + "." + url64(payload) + ".c2ln"; }

class RsaSigner {
 public:
  RsaSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048}), EVP_PKEY_free) {}

  std::string jwt(std::string_view header, std::string_view payload) const {
    const std::string signed_part = url64(header) + "." + url64(payload);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get());
    EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size());
    std::string signature(length, '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size());
    signature.resize(length);
    return signed_part + "." + url64(signature);
  }

  foundation::JsonObject jwk(std::string_view kid) const {
    return {{"kty", foundation::Json("RSA")}, {"kid", foundation::Json(std::string(kid))}, {"n", foundation::Json(number("n"))},
            {"e", foundation::Json(number("e"))}};
  }

 private:
  std::string number(const char* name) const {
    BIGNUM* value = nullptr;
    EVP_PKEY_get_bn_param(key_.get(), name, &value);
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(value)), '\0');
    BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(value);
    return url64(bytes);
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

constexpr std::string_view kHeader = R"({"alg":"RS256","kid":"key-1","typ":"JWT"})";

TEST(AgentIdentityJwt, UnverifiedReadsTheClaimsAsTheyStand) {
  const auto claims = decode_agent_identity_jwt(unsigned_jwt(claims_json(R"(,"nbf":5)")), nullptr);
  ASSERT_TRUE(claims.has_value()) << claims.error().message;
  EXPECT_EQ(claims->agent_runtime_id, "runtime-1");
  EXPECT_EQ(claims->exp, kIssuedAt + 3600);
  EXPECT_EQ(claims->email, std::nullopt);
  EXPECT_EQ(claims->plan_type, vaded_protocol::auth::PlanType(vaded_protocol::auth::KnownPlan::plus));

  // Unverified means no claim value is checked either: an expired token with another issuer reads.
  const auto expired = decode_agent_identity_jwt(unsigned_jwt(claims_json("", 5, R"("x")", "https://elsewhere")), nullptr);
  ASSERT_TRUE(expired.has_value());
  EXPECT_EQ(expired->iss, "https://elsewhere");

  const auto novel_plan = decode_agent_identity_jwt(
      unsigned_jwt(R"({"iss":"i","aud":"a","iat":1,"exp":2,"agent_runtime_id":"r","agent_private_key":"k",)"
                   R"("account_id":"c","vodidud_user_id":"u","email":"e@x","plan_type":"Plus ","vodidud_account_is_fedramp":true})"),
      nullptr);
  ASSERT_TRUE(novel_plan.has_value());
  EXPECT_EQ(novel_plan->plan_type, vaded_protocol::auth::PlanType(vaded_protocol::auth::UnknownPlan{"Plus "}));
  EXPECT_EQ(novel_plan->email, "e@x");

  const auto array_form = decode_agent_identity_jwt(
      unsigned_jwt(R"(["i","a",1,2,"r","k","c","u",null,{"hc":null},false])"), nullptr);
  ASSERT_TRUE(array_form.has_value());
  EXPECT_EQ(array_form->plan_type, vaded_protocol::auth::PlanType(vaded_protocol::auth::KnownPlan::enterprise));
}

TEST(AgentIdentityJwt, UnverifiedFailures) {
  const std::string good = url64(claims_json());
  const struct {
    std::string jwt;
    std::string_view message;
  } cases[] = {
      {"aGVhZA." + good, "invalid agent identity JWT format"},
      {"aGVhZA." + good + ".c2ln.bW9yZQ", "invalid agent identity JWT format"},
      {"aGVhZA." + good + ".", "invalid agent identity JWT format"},
      {"aGVhZA." + good + ".c2ln.", "invalid agent identity JWT format"},
      {"aGVhZA." + url64(claims_json()) + "=.c2ln", "agent identity JWT payload is not valid base64url"},
      {unsigned_jwt(R"({"iss":"i"} x)"), "agent identity JWT payload is not valid JSON"},
      {unsigned_jwt(R"({"iss":"i","iss":"j"})"), "agent identity JWT payload is not valid JSON"},
      {unsigned_jwt(R"(["i","a",1,2,"r","k","c","u",null,"plus"])"), "agent identity JWT payload is not valid JSON"},
      {unsigned_jwt(without(claims_json(), R"(,"plan_type":"plus")")),
       "agent identity JWT payload is not valid JSON"},
      {unsigned_jwt(without(claims_json(), R"(,"vodidud_account_is_fedramp":false)")),
       "agent identity JWT payload is not valid JSON"},
      {unsigned_jwt(R"({"iss":"i","aud":"a","iat":1,"exp":1.5,"agent_runtime_id":"r","agent_private_key":"k",)"
                    R"("account_id":"c","vodidud_user_id":"u","plan_type":"plus","vodidud_account_is_fedramp":true})"),
       "agent identity JWT payload is not valid JSON"},
      {unsigned_jwt(R"({"iss":"i","aud":"a","iat":-1,"exp":1,"agent_runtime_id":"r","agent_private_key":"k",)"
                    R"("account_id":"c","vodidud_user_id":"u","plan_type":"plus","vodidud_account_is_fedramp":true})"),
       "agent identity JWT payload is not valid JSON"},
  };
  for (const auto& [jwt, message] : cases) {
    const auto claims = decode_agent_identity_jwt(jwt, nullptr);
    ASSERT_FALSE(claims.has_value()) << jwt;
    EXPECT_EQ(claims.error().message, message) << jwt;
  }
}

TEST(AgentIdentityJwt, VerifiedAgainstTheKeyOfItsKid) {
  const RsaSigner signer;
  const RsaSigner stranger;
  const JsonWebKeySet keys{{stranger.jwk("key-0"), signer.jwk("key-1")}};
  const auto claims = decode_agent_identity_jwt(signer.jwt(kHeader, claims_json()), &keys, kNow);
  ASSERT_TRUE(claims.has_value()) << claims.error().message << ": " << claims.error().cause.value_or("");
  EXPECT_EQ(claims->account_id, "account-1");

  // 60 seconds of leeway on the expiry, not 61.
  const std::uint64_t now_seconds = kIssuedAt + 100;
  EXPECT_TRUE(decode_agent_identity_jwt(signer.jwt(kHeader, claims_json("", now_seconds - 60)), &keys, kNow).has_value());
  EXPECT_FALSE(decode_agent_identity_jwt(signer.jwt(kHeader, claims_json("", now_seconds - 61)), &keys, kNow).has_value());
}

TEST(AgentIdentityJwt, VerificationFailures) {
  const RsaSigner signer;
  const RsaSigner stranger;
  const JsonWebKeySet keys{{signer.jwk("key-1")}};
  // Only the first key of a kid is tried.
  const JsonWebKeySet shadowed{{stranger.jwk("key-1"), signer.jwk("key-1")}};
  const std::string hs256 = url64(R"({"alg":"HS256","kid":"key-1"})") + "." + url64(claims_json()) + ".c2ln";
  const struct {
    std::string jwt;
    const JsonWebKeySet* keys;
    std::string_view message;
  } cases[] = {
      {signer.jwt(R"({"alg":"RS256"})", claims_json()), &keys, "agent identity JWT header does not include a kid"},
      {"e30.e30", &keys, "agent identity JWT header does not include a kid"},
      {"%%%.e30.c2ln", &keys, "failed to decode agent identity JWT header"},
      {signer.jwt(R"({"alg":"RS256","kid":"key-9"})", claims_json()), &keys, "agent identity JWT kid key-9 is not trusted"},
      {signer.jwt(kHeader, claims_json()), &shadowed, "failed to verify agent identity JWT"},
      {stranger.jwt(kHeader, claims_json()), &keys, "failed to verify agent identity JWT"},
      {hs256, &keys, "failed to verify agent identity JWT"},
      {signer.jwt(kHeader, claims_json("", kIssuedAt + 3600, R"(["vaded-app-server"])")), &keys,
       "failed to verify agent identity JWT"},
      {signer.jwt(kHeader, claims_json("", kIssuedAt + 3600, R"("vaded-app-server")", "https://elsewhere")), &keys,
       "failed to verify agent identity JWT"},
      {signer.jwt(kHeader, R"({"iss":"x"})"), &keys, "failed to verify agent identity JWT"},
  };
  for (const auto& [jwt, key_set, message] : cases) {
    const auto claims = decode_agent_identity_jwt(jwt, key_set, kNow);
    ASSERT_FALSE(claims.has_value()) << jwt;
    EXPECT_EQ(claims.error().message, message) << jwt;
  }
  const JsonWebKeySet not_rsa{{{{"kid", foundation::Json("key-1")}, {"kty", foundation::Json("oct")}}}};
  EXPECT_EQ(decode_agent_identity_jwt(signer.jwt(kHeader, claims_json()), &not_rsa, kNow).error().message,
            "failed to build JWT decoding key");
}

TEST(AgentIdentityJwt, KeySetReplies) {
  EXPECT_EQ(read_json_web_key_set(R"({"keys":[{"kid":"a"},{"kty":"RSA"}]})")->keys.size(), 2u);
  for (const char* body : {"", "[]", R"({"keys":{}})", R"({"keys":[1]})", R"({})"}) {
    EXPECT_FALSE(read_json_web_key_set(body).has_value()) << body;
  }
}

TEST(AgentIdentityJwt, RetryableRegistrationFailures) {
  using vaded_http_client::TransportError;
  const auto status_failure = [](std::uint16_t status) {
    AgentIdentityRegistrationHttpError error{"agent task registration", status, ""};
    return RegistrationFailure{error.text(), error};
  };
  for (const std::uint16_t status : {429, 500, 503, 599}) EXPECT_TRUE(is_retryable_registration_error(status_failure(status))) << status;
  for (const std::uint16_t status : {400, 401, 404, 408, 600}) EXPECT_FALSE(is_retryable_registration_error(status_failure(status))) << status;

  const auto transport = [](TransportError::Kind kind, std::optional<int> status = std::nullopt) {
    return RegistrationFailure{"failed to register agent task", {},
                               std::make_shared<const RegistrationFailure>(
                                   RegistrationFailure{"error sending request", TransportError{kind, "https://a", "x", status}})};
  };
  EXPECT_TRUE(is_retryable_registration_error(transport(TransportError::Kind::timeout)));
  EXPECT_TRUE(is_retryable_registration_error(transport(TransportError::Kind::connect)));
  EXPECT_TRUE(is_retryable_registration_error(transport(TransportError::Kind::body, 502)));
  EXPECT_FALSE(is_retryable_registration_error(transport(TransportError::Kind::timeout, 404)));
  EXPECT_FALSE(is_retryable_registration_error(transport(TransportError::Kind::tls)));
  EXPECT_FALSE(is_retryable_registration_error(RegistrationFailure{"agent task registration response omitted task id"}));
  EXPECT_FALSE(is_retryable_registration_error(
      RegistrationFailure{"failed to decode agent task registration response", {},
                          std::make_shared<const RegistrationFailure>(RegistrationFailure{"expected value"})}));
  // A context message around a retryable cause still retries.
  EXPECT_TRUE(is_retryable_registration_error(
      RegistrationFailure{"context", {}, std::make_shared<const RegistrationFailure>(status_failure(503))}));
}

}  // namespace
}  // namespace vaded_agent_identity
