#include "signin/agent_identity/agent_identity.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sodium.h>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "signin/http/vodidud_hosts.hpp"

namespace vaded_agent_identity {
namespace {

// A fresh key of the given type as base64 PKCS #8, and its raw Ed25519 public key when it is one.
std::string pkcs8_base64_of_new_key(const char* type, std::array<std::uint8_t, 32>* public_key = nullptr) {
  EVP_PKEY* key = std::string_view(type) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048})
                                                  : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
  unsigned char* der = nullptr;
  const int length = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
  std::string text = foundation::base64Encode(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length)));
  if (public_key != nullptr) {
    std::size_t size = public_key->size();
    EVP_PKEY_get_raw_public_key(key, public_key->data(), &size);
  }
  OPENSSL_free(der);
  PKCS8_PRIV_KEY_INFO_free(info);
  EVP_PKEY_free(key);
  return text;
}

bool signature_verifies(const std::string& signature, const std::string& message, const std::array<std::uint8_t, 32>& public_key) {
  const auto bytes = foundation::base64Decode(signature);
  return bytes && bytes->size() == crypto_sign_BYTES &&
         crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(bytes->data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     public_key.data()) == 0;
}

TEST(AgentIdentity, EnvironmentsAndUrls) {
  const std::string web = "https://" + std::string(vaded_http_client::vodidud_primary_host());
  const std::string chat = "https://" + std::string(vaded_http_client::vodidud_second_host());
  const std::string staging = "https://" + std::string(vaded_http_client::vodidud_staging_host());
  EXPECT_EQ(from_vodidud_base_url(web + "///"), VodiDudEnvironment::Production);
  EXPECT_EQ(from_vodidud_base_url(chat + "/backend-api/vaded"), VodiDudEnvironment::Production);
  for (const char* ending : {"", "/vaded", "/backend-api", "/backend-api/vaded"}) {
    EXPECT_EQ(from_vodidud_base_url(staging + ending), VodiDudEnvironment::Staging);
  }
  std::string upper_case = web;
  std::ranges::transform(upper_case, upper_case.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  for (const std::string& refused : {"http" + web.substr(5), upper_case, web + ":443", web + "/x", std::string()}) {
    EXPECT_EQ(from_vodidud_base_url(refused).error().message,
              "Agent Identity only supports production and staging VodiDUD environments");
  }
  EXPECT_EQ(agent_identity_jwks_url(""), "/agent-identities/jwks");
  EXPECT_EQ(agent_identity_jwks_url(web + "/backend-api/"), web + "/backend-api/wham/agent-identities/jwks");
  EXPECT_EQ(agent_identity_jwks_url("https://a.example/x/backend-api/y"), "https://a.example/x/backend-api/y/wham/agent-identities/jwks");
  EXPECT_EQ(agent_task_registration_url("https://auth.example/api/accounts//", "r"),
            "https://auth.example/api/accounts/v1/agent/r/task/register");
}

TEST(AgentIdentity, KeysSignaturesAndAssertions) {
  std::array<std::uint8_t, 32> public_key{};
  const std::string private_key = pkcs8_base64_of_new_key("ED25519", &public_key);
  const AgentIdentityKey key{"runtime-1", private_key};

  const auto ssh = public_key_ssh_from_private_key_pkcs8_base64(private_key);
  ASSERT_TRUE(ssh.has_value()) << ssh.error().message;
  EXPECT_EQ(ssh->size(), 80u);
  EXPECT_EQ(*ssh, encode_ssh_ed25519_public_key(public_key));
  EXPECT_TRUE(ssh->starts_with("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI"));

  const auto signature = sign_task_registration_payload(key, "2025-01-31T08:05:09Z");
  ASSERT_TRUE(signature.has_value());
  EXPECT_EQ(signature->size(), 88u);
  EXPECT_EQ(*signature, *sign_task_registration_payload(key, "2025-01-31T08:05:09Z"));
  EXPECT_TRUE(signature_verifies(*signature, "runtime-1:2025-01-31T08:05:09Z", public_key));

  const auto instant = std::chrono::system_clock::from_time_t(1738310709);
  const auto assertion = authorization_header_for_agent_task(key, "task \"1\"\\", instant);
  ASSERT_TRUE(assertion.has_value());
  ASSERT_TRUE(assertion->starts_with("AgentAssertion "));
  const auto envelope_text = foundation::base64URLDecode(assertion->substr(15));
  ASSERT_TRUE(envelope_text.has_value());
  EXPECT_TRUE(envelope_text->starts_with(R"({"agent_runtime_id":"runtime-1","signature":")")) << *envelope_text;
  const auto envelope = foundation::readJson(*envelope_text);
  ASSERT_TRUE(envelope.has_value());
  EXPECT_EQ(*envelope->findString("task_id"), "task \"1\"\\");
  EXPECT_EQ(*envelope->findString("timestamp"), "2025-01-31T08:05:09Z");
  EXPECT_TRUE(signature_verifies(*envelope->findString("signature"), "runtime-1:task \"1\"\\:2025-01-31T08:05:09Z", public_key));
}

TEST(AgentIdentity, UnusableKeysFail) {
  std::string unpadded = pkcs8_base64_of_new_key("ED25519");
  while (unpadded.ends_with('=')) unpadded.pop_back();
  struct Case {
    std::string key;
    std::string message;
  };
  const Case cases[] = {
      {unpadded, "stored agent identity private key is not valid base64"},
      {"not base64!", "stored agent identity private key is not valid base64"},
      {pkcs8_base64_of_new_key("X25519"), "stored agent identity private key is not valid PKCS#8"},
      {pkcs8_base64_of_new_key("RSA"), "stored agent identity private key is not valid PKCS#8"},
      {foundation::base64Encode(std::string_view("\x30\x00", 2)), "stored agent identity private key is not valid PKCS#8"},
  };
  for (const Case& c : cases) {
    if (c.key.size() % 4 == 0 && c.message.ends_with("base64")) continue;  // this key happened to need no padding
    EXPECT_EQ(sign_task_registration_payload({"r", c.key}, "t").error().message, c.message);
  }
}

TEST(AgentIdentity, TaskIdsPlainAndSealed) {
  std::array<std::uint8_t, 32> public_key{};
  const std::string private_key = pkcs8_base64_of_new_key("ED25519", &public_key);
  const AgentIdentityKey key{"runtime-1", private_key};
  std::array<std::uint8_t, 32> x_public{};
  ASSERT_EQ(crypto_sign_ed25519_pk_to_curve25519(x_public.data(), public_key.data()), 0);
  const auto seal = [&](std::string_view plain) {
    std::string box(plain.size() + crypto_box_SEALBYTES, '\0');
    crypto_box_seal(reinterpret_cast<unsigned char*>(box.data()), reinterpret_cast<const unsigned char*>(plain.data()),
                    plain.size(), x_public.data());
    return box;
  };
  const std::string sealed = foundation::base64Encode(seal("task-42"));
  EXPECT_EQ(task_id_from_register_task_response(key, {.task_id = "plain", .encrypted_task_id = "not even base64"}), "plain");
  EXPECT_EQ(task_id_from_register_task_response(key, {.encryptedTaskId = sealed}), "task-42");
  EXPECT_EQ(task_id_from_register_task_response(key, {}).error().message, "agent task registration response omitted task id");
  std::string altered = seal("task-42");
  altered.back() = static_cast<char>(altered.back() ^ 1);
  EXPECT_EQ(decrypt_task_id_response(key, foundation::base64Encode(altered)).error().message, "failed to decrypt encrypted task id");
  EXPECT_EQ(decrypt_task_id_response(key, foundation::base64Encode(std::string(32, 'x'))).error().message,
            "failed to decrypt encrypted task id");
  EXPECT_EQ(decrypt_task_id_response(key, foundation::base64Encode(seal("\xff\xfe"))).error().message,
            "decrypted task id is not valid UTF-8");
  EXPECT_EQ(decrypt_task_id_response(key, "%%%").error().message, "encrypted task id is not valid base64");
}

TEST(AgentIdentity, RegistrationBodyAndHttpErrorText) {
  EXPECT_EQ((RegisterTaskRequest{"2025-01-31T08:05:09Z", "s\"ig"}).to_json(),
            R"({"timestamp":"2025-01-31T08:05:09Z","signature":"s\"ig"})");
  EXPECT_EQ((AgentIdentityRegistrationHttpError{"agent task registration", 429, ""}).text(),
            "agent task registration failed with status 429 Too Many Requests");
  EXPECT_EQ((AgentIdentityRegistrationHttpError{"agent task registration", 503, "later"}).text(),
            "agent task registration failed with status 503 Service Unavailable: later");
}

}  // namespace
}  // namespace vaded_agent_identity
