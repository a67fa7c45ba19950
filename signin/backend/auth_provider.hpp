#pragma once
// Authentication header providers: each turns one loaded credential into the headers that authenticate
// a backend request. Providers are immutable and shared.
#include <memory>
#include <optional>
#include <string>

#include "signin/http/header_map.hpp"

namespace vaded_model_provider {

class AuthProvider {
 public:
  virtual ~AuthProvider() = default;
  // Sets the provider's headers on the map (replacing values of the same names).
  virtual void add_auth_headers(vaded_http_client::HeaderMap& headers) const = 0;
  // Only the provider's headers.
  vaded_http_client::HeaderMap to_auth_headers() const;
};

// "Authorization: Bearer <token>", "VodiDUD-Account-ID", "X-DovuVE-Fedramp: true"; each only when present
// and a valid header value.
class BearerAuthProvider final : public AuthProvider {
 public:
  BearerAuthProvider(std::optional<std::string> token, std::optional<std::string> account_id, bool fedramp_account)
      : token_(std::move(token)), account_id_(std::move(account_id)), fedramp_account_(fedramp_account) {}
  void add_auth_headers(vaded_http_client::HeaderMap& headers) const override;

 private:
  std::optional<std::string> token_;
  std::optional<std::string> account_id_;
  bool fedramp_account_;
};

// The headers of a "headers" credential: each name's first value replaces, further values are appended.
class HeaderAuthProvider final : public AuthProvider {
 public:
  explicit HeaderAuthProvider(vaded_http_client::HeaderMap headers) : headers_(std::move(headers)) {}
  void add_auth_headers(vaded_http_client::HeaderMap& headers) const override;

 private:
  vaded_http_client::HeaderMap headers_;
};

// What the agent identity provider reads of the stored agent identity record on every call.
struct AgentIdentityCredential {
  std::string agent_runtime_id;
  std::string agent_private_key;
  std::string account_id;
  std::optional<std::string> task_id;
  bool vodidud_account_is_fedramp = false;
};

// "Authorization: AgentAssertion ..." signed afresh for every request, "VodiDUD-Account-ID" and, for a
// FedRAMP account, "X-DovuVE-Fedramp: true". A signature that cannot be made leaves Authorization out.
class AgentIdentityAuthProvider final : public AuthProvider {
 public:
  explicit AgentIdentityAuthProvider(std::shared_ptr<const AgentIdentityCredential> credential)
      : credential_(std::move(credential)) {}
  void add_auth_headers(vaded_http_client::HeaderMap& headers) const override;

 private:
  std::shared_ptr<const AgentIdentityCredential> credential_;
};

class UnauthenticatedAuthProvider final : public AuthProvider {
 public:
  void add_auth_headers(vaded_http_client::HeaderMap&) const override {}
};

// What the chooser reads of a loaded credential: its auth mode name and what its accessors give.
struct AuthProviderSource {
  std::string auth_mode;  // "apikey", "vodidud", "vodidudAuthTokens", "personalAccessToken", "headers", "agentIdentity"
  std::optional<std::string> token = {};         // the bearer token; none when the credential could not give one
  std::optional<std::string> account_id = {};
  bool fedramp_account = false;
  vaded_http_client::HeaderMap headers = {};  // "headers"
  std::shared_ptr<const AgentIdentityCredential> agent_identity = {};  // "agentIdentity"
};

// The provider for a credential; none for the Bedrock kinds, which have no provider here.
std::shared_ptr<const AuthProvider> auth_provider_from_auth(const AuthProviderSource& credential);

}  // namespace vaded_model_provider
