#include "signin/agent_identity/agent_identity.hpp"

#include <openssl/objects.h>
#include <openssl/x509.h>
#include <sodium.h>

#include <array>
#include <ctime>
#include <memory>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/http/status_text.hpp"
#include "signin/http/vodidud_hosts.hpp"

namespace vaded_agent_identity {
namespace {

constexpr std::string_view kEnvironmentFailure = "Agent Identity only supports production and staging VodiDUD environments";

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

// The seed and public key of the agent's Ed25519 key; wiped when it goes.
struct AgentSigningKey {
  std::array<std::uint8_t, 32> seed{};
  std::array<std::uint8_t, 32> public_key{};
  ~AgentSigningKey() { sodium_memzero(seed.data(), seed.size()); }
};

struct Pkcs8Deleter {
  void operator()(PKCS8_PRIV_KEY_INFO* info) const { PKCS8_PRIV_KEY_INFO_free(info); }
};

AgentIdentityResult<std::unique_ptr<AgentSigningKey>> signing_key_from_private_key_pkcs8_base64(std::string_view text) {
  auto der = foundation::base64Decode(text);
  if (!der) return std::unexpected(AgentIdentityError{"stored agent identity private key is not valid base64"});
  const auto not_pkcs8 = [&der](std::string cause) {
    sodium_memzero(der->data(), der->size());
    return std::unexpected(AgentIdentityError{"stored agent identity private key is not valid PKCS#8", std::move(cause)});
  };
  const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Deleter> info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der->size())));
  if (!info || cursor != reinterpret_cast<const unsigned char*>(der->data()) + der->size()) {
    return not_pkcs8("not one PKCS #8 DER document");
  }
  const ASN1_OBJECT* algorithm = nullptr;
  const unsigned char* private_key = nullptr;
  int private_key_length = 0;
  const X509_ALGOR* algorithm_identifier = nullptr;
  if (PKCS8_pkey_get0(&algorithm, &private_key, &private_key_length, &algorithm_identifier, info.get()) != 1) {
    return not_pkcs8("unreadable private key info");
  }
  int parameter_type = 0;
  X509_ALGOR_get0(nullptr, &parameter_type, nullptr, algorithm_identifier);
  if (OBJ_obj2nid(algorithm) != NID_ED25519 || parameter_type != V_ASN1_UNDEF) {
    return not_pkcs8("the algorithm is not Ed25519 without parameters");
  }
  // The private key field holds an OCTET STRING of the 32-byte seed.
  if (private_key_length != 34 || private_key[0] != 0x04 || private_key[1] != 0x20) {
    return not_pkcs8("the private key is not a 32-byte seed");
  }
  auto key = std::make_unique<AgentSigningKey>();
  std::copy_n(private_key + 2, 32, key->seed.begin());
  sodium_memzero(der->data(), der->size());
  std::array<std::uint8_t, 64> secret{};
  crypto_sign_seed_keypair(key->public_key.data(), secret.data(), key->seed.data());
  sodium_memzero(secret.data(), secret.size());
  return key;
}

std::string ed25519_signature_base64(const AgentSigningKey& key, std::string_view message) {
  std::array<std::uint8_t, 64> secret{};
  std::array<std::uint8_t, 32> public_key{};
  crypto_sign_seed_keypair(public_key.data(), secret.data(), key.seed.data());
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret.data());
  sodium_memzero(secret.data(), secret.size());
  return foundation::base64Encode(signature);
}

void initialise_sodium_once() {
  static const int initialised = sodium_init();
  (void)initialised;
}

}  // namespace

std::string RegisterTaskRequest::to_json() const {
  // Member order matters here, so the object is joined by hand from the shared writer's strings.
  const auto string_text = [](const std::string& value) { return *foundation::writeJson(foundation::Json(value)); };
  return R"({"timestamp":)" + string_text(timestamp) + R"(,"signature":)" + string_text(signature) + "}";
}

std::string AgentIdentityRegistrationHttpError::text() const {
  std::string message = operation + " failed with status " + vaded_http_client::status_text(status);
  if (!body.empty()) message += ": " + body;
  return message;
}

AgentIdentityResult<VodiDudEnvironment> from_vodidud_base_url(std::string_view base_url) {
  const std::string_view trimmed = without_trailing_slashes(base_url);
  struct Host {
    std::string_view host;
    VodiDudEnvironment environment;
  };
  const Host hosts[] = {{vaded_http_client::vodidud_primary_host(), VodiDudEnvironment::Production},
                        {vaded_http_client::vodidud_second_host(), VodiDudEnvironment::Production},
                        {vaded_http_client::vodidud_staging_host(), VodiDudEnvironment::Staging}};
  for (const Host& host : hosts) {
    for (const std::string_view ending : {"", "/vaded", "/backend-api", "/backend-api/vaded"}) {
      if (trimmed == "https://" + std::string(host.host) + std::string(ending)) return host.environment;
    }
  }
  return std::unexpected(AgentIdentityError{std::string(kEnvironmentFailure)});
}

bool is_retryable_registration_error(const RegistrationFailure& failure) {
  const auto retryable_status = [](int status) { return status == 429 || (status >= 500 && status <= 599); };
  for (const RegistrationFailure* link = &failure; link != nullptr; link = link->cause.get()) {
    if (const auto* http = std::get_if<AgentIdentityRegistrationHttpError>(&link->link)) {
      if (retryable_status(http->status)) return true;
    } else if (const auto* transport = std::get_if<vaded_http_client::TransportError>(&link->link)) {
      using Kind = vaded_http_client::TransportError::Kind;
      if (transport->status) {
        if (retryable_status(*transport->status)) return true;
      } else if (transport->kind == Kind::timeout || transport->kind == Kind::connect || transport->kind == Kind::request) {
        return true;
      }
    }
  }
  return false;
}

std::string agent_identity_jwks_url(std::string_view base_url) {
  const std::string trimmed(without_trailing_slashes(base_url));
  return trimmed + (trimmed.find("/backend-api") != std::string::npos ? "/wham/agent-identities/jwks" : "/agent-identities/jwks");
}

std::string agent_task_registration_url(std::string_view base_url, std::string_view agent_runtime_id) {
  return std::string(without_trailing_slashes(base_url)) + "/v1/agent/" + std::string(agent_runtime_id) + "/task/register";
}

std::string encode_ssh_ed25519_public_key(std::span<const std::uint8_t, 32> public_key) {
  std::string blob{'\0', '\0', '\0', '\x0b'};
  blob += "ssh-ed25519";
  blob += std::string{'\0', '\0', '\0', '\x20'};
  blob.append(reinterpret_cast<const char*>(public_key.data()), public_key.size());
  return "ssh-ed25519 " + foundation::base64Encode(blob);
}

AgentIdentityResult<std::string> public_key_ssh_from_private_key_pkcs8_base64(std::string_view private_key) {
  initialise_sodium_once();
  auto key = signing_key_from_private_key_pkcs8_base64(private_key);
  if (!key) return std::unexpected(key.error());
  return encode_ssh_ed25519_public_key((*key)->public_key);
}

AgentIdentityResult<std::string> sign_task_registration_payload(const AgentIdentityKey& key, std::string_view timestamp) {
  initialise_sodium_once();
  auto signing = signing_key_from_private_key_pkcs8_base64(key.private_key);
  if (!signing) return std::unexpected(signing.error());
  return ed25519_signature_base64(**signing, std::string(key.agent_runtime_id) + ":" + std::string(timestamp));
}

std::string agent_identity_timestamp(std::chrono::system_clock::time_point instant) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text.data(), length);
}

AgentIdentityResult<std::string> authorization_header_for_agent_task(const AgentIdentityKey& key, std::string_view task_id,
                                                                     std::chrono::system_clock::time_point now) {
  initialise_sodium_once();
  const std::string timestamp = agent_identity_timestamp(now);
  auto signing = signing_key_from_private_key_pkcs8_base64(key.private_key);
  if (!signing) return std::unexpected(signing.error());
  const std::string signature = ed25519_signature_base64(
      **signing, std::string(key.agent_runtime_id) + ":" + std::string(task_id) + ":" + timestamp);
  // Written with its members in byte order of their names, as the envelope requires.
  const foundation::Json envelope(foundation::JsonObject{{"agent_runtime_id", std::string(key.agent_runtime_id)},
                                                         {"signature", signature},
                                                         {"task_id", std::string(task_id)},
                                                         {"timestamp", timestamp}});
  const auto json = foundation::writeJson(envelope);
  if (!json) return std::unexpected(AgentIdentityError{"failed to serialize agent assertion envelope"});
  return "AgentAssertion " + foundation::base64URLEncode(*json);
}

AgentIdentityResult<std::string> task_id_from_register_task_response(const AgentIdentityKey& key,
                                                                     RegisterTaskResponse response) {
  if (response.task_id) return std::move(*response.task_id);
  if (response.taskId) return std::move(*response.taskId);
  if (response.encrypted_task_id) return decrypt_task_id_response(key, *response.encrypted_task_id);
  if (response.encryptedTaskId) return decrypt_task_id_response(key, *response.encryptedTaskId);
  return std::unexpected(AgentIdentityError{"agent task registration response omitted task id"});
}

AgentIdentityResult<std::string> decrypt_task_id_response(const AgentIdentityKey& key, std::string_view sealed) {
  initialise_sodium_once();
  auto signing = signing_key_from_private_key_pkcs8_base64(key.private_key);
  if (!signing) return std::unexpected(signing.error());
  const auto box = foundation::base64Decode(sealed);
  if (!box) return std::unexpected(AgentIdentityError{"encrypted task id is not valid base64"});
  if (box->size() <= crypto_box_SEALBYTES) return std::unexpected(AgentIdentityError{"failed to decrypt encrypted task id"});
  std::array<std::uint8_t, 64> ed_secret{};
  std::array<std::uint8_t, 32> ed_public{};
  crypto_sign_seed_keypair(ed_public.data(), ed_secret.data(), (*signing)->seed.data());
  std::array<std::uint8_t, 32> x_secret{};
  std::array<std::uint8_t, 32> x_public{};
  crypto_sign_ed25519_sk_to_curve25519(x_secret.data(), ed_secret.data());
  sodium_memzero(ed_secret.data(), ed_secret.size());
  crypto_scalarmult_base(x_public.data(), x_secret.data());
  std::string opened(box->size() - crypto_box_SEALBYTES, '\0');
  const bool failed = crypto_box_seal_open(reinterpret_cast<unsigned char*>(opened.data()),
                                           reinterpret_cast<const unsigned char*>(box->data()), box->size(),
                                           x_public.data(), x_secret.data()) != 0;
  sodium_memzero(x_secret.data(), x_secret.size());
  if (failed) return std::unexpected(AgentIdentityError{"failed to decrypt encrypted task id"});
  if (!foundation::text::isValidUTF8(opened)) return std::unexpected(AgentIdentityError{"decrypted task id is not valid UTF-8"});
  return opened;
}

}  // namespace vaded_agent_identity
