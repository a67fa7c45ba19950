#include "signin/program/usage_limits.hpp"

#include <cmath>

#include "foundation/concurrency/deadline.hpp"
#include "signin/backend/backend_client.hpp"
#include "signin/credentials/vaded_auth.hpp"
#include "signin/oauth/client_identity.hpp"
#include "signin/program/fedramp_account.hpp"
#include "signin/terminal_detection/terminal_info.hpp"

namespace corvane_talvo_vodidud_login {
namespace {

using foundation::Json;
using foundation::JsonObject;
namespace backend = vaded_backend_client;
namespace auth = vaded_login::auth;

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json windowJson(const std::optional<backend::RateLimitWindow>& window) {
  if (!window) return nullptr;
  return JsonObject{{"resets_at", orNull(window->resets_at)},
                    {"used_percent", std::isfinite(window->used_percent) ? Json(window->used_percent) : Json(nullptr)},
                    {"window_minutes", orNull(window->window_minutes)}};
}

// What the backend's authentication header providers read of a credential.
vaded_model_provider::AuthProviderSource providerSourceOf(const auth::VadedAuth& credential) {
  vaded_model_provider::AuthProviderSource source;
  source.auth_mode = std::string(vaded_protocol::auth::auth_mode_name(credential.kind()));
  if (auto token = credential.get_token()) source.token = *std::move(token);
  source.account_id = credential.get_account_id();
  source.fedramp_account = is_fedramp_account(credential);
  if (const auto* headers = std::get_if<auth::HeadersAuth>(&credential.value())) {
    for (const auto& [name, value] : headers->headers) source.headers.append(name, value);
  }
  if (const auto* identity = std::get_if<auth::AgentIdentityAuth>(&credential.value()); identity && identity->record) {
    const auto& record = *identity->record;
    source.agent_identity = std::make_shared<const vaded_model_provider::AgentIdentityCredential>(
        vaded_model_provider::AgentIdentityCredential{record.agent_runtime_id, record.agent_private_key, record.account_id,
                                                      record.task_id, record.vodidud_account_is_fedramp});
  }
  return source;
}

}  // namespace

std::expected<foundation::JsonArray, FailureCode> rate_limits_json(const std::vector<backend::RateLimitSnapshot>& limits) {
  foundation::JsonArray array;
  for (const backend::RateLimitSnapshot& limit : limits) {
    JsonObject object{{"limit_id", orNull(limit.limit_id)},
                      {"limit_name", orNull(limit.limit_name)},
                      {"plan_type", orNull(limit.plan_type)},
                      {"primary", windowJson(limit.primary)},
                      {"secondary", windowJson(limit.secondary)},
                      {"spend_control_reached", orNull(limit.spend_control_reached)}};
    if (limit.normal_model_slug) object.emplace("normal_model_slug", *limit.normal_model_slug);
    object.emplace("credits", limit.credits ? Json(JsonObject{{"balance", orNull(limit.credits->balance)},
                                                              {"has_credits", limit.credits->has_credits},
                                                              {"unlimited", limit.credits->unlimited}})
                                            : Json(nullptr));
    object.emplace("individual_limit",
                   limit.individual_limit ? Json(JsonObject{{"limit", limit.individual_limit->limit},
                                                            {"remaining_percent", limit.individual_limit->remaining_percent},
                                                            {"resets_at", limit.individual_limit->resets_at},
                                                            {"used", limit.individual_limit->used}})
                                          : Json(nullptr));
    object.emplace("rate_limit_reached_type",
                   limit.rate_limit_reached_type ? Json(std::string(foundation::caseName(*limit.rate_limit_reached_type)))
                                                 : Json(nullptr));
    array.emplace_back(std::move(object));
  }
  return array;
}

boost::asio::awaitable<std::optional<std::vector<backend::RateLimitSnapshot>>> fetch_rate_limits(
    const auth::VadedAuth& credential, std::string backend_base_url, foundation::Clock& clock) {
  const std::string userAgent =
      vaded_login::auth::default_client::get_vaded_user_agent(vaded_terminal_detection::user_agent());
  backend::Client client = backend::Client::from_auth(std::move(backend_base_url), providerSourceOf(credential),
                                                      vaded_http_client::HttpClientFactory{}, userAgent);
  if (auto accountId = credential.get_account_id()) client.set_account_id(*std::move(accountId));
  auto limits = co_await foundation::withDeadline(clock, clock.now() + kUsageWait, client.get_rate_limits_many());
  if (!limits || !*limits) co_return std::nullopt;
  co_return **std::move(limits);
}

}  // namespace corvane_talvo_vodidud_login
