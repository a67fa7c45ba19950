#include "signin/credentials/personal_access_token_auth.hpp"

#include "foundation/json/json_text.hpp"
#include "signin/backend/typed_record_reader.hpp"
#include "signin/credentials/agent_identity_authority.hpp"
#include "signin/http/await_result.hpp"
#include "signin/oauth/client_identity.hpp"
#include "signin/http/status_text.hpp"

namespace vaded_login::auth {
namespace {

constexpr std::string_view kMetadataKeys[] = {"email", "vodidud_user_id", "vodidud_account_id", "vodidud_plan_type",
                                              "vodidud_account_is_fedramp"};

}  // namespace

std::expected<PersonalAccessTokenMetadata, std::string> read_personal_access_token_metadata(std::string_view body) {
  foundation::JsonReadOptions options;
  options.maximumDepth = 128;
  const auto json = foundation::readJson(body, options);
  if (!json) return std::unexpected(std::string(foundation::describe(json.error())));
  auto fields = vaded_backend_client::RecordFields::open(*json, "PersonalAccessTokenMetadata", kMetadataKeys);
  if (!fields) return std::unexpected(fields.error());
  PersonalAccessTokenMetadata metadata;
  auto email = fields->optional("email", vaded_backend_client::read_text);
  if (!email) return std::unexpected(email.error());
  metadata.email = std::move(*email);
  for (auto [key, target] : {std::pair{"vodidud_user_id", &metadata.vodidud_user_id},
                             std::pair{"vodidud_account_id", &metadata.vodidud_account_id},
                             std::pair{"vodidud_plan_type", &metadata.vodidud_plan_type}}) {
    auto text = fields->read(key, vaded_backend_client::read_text);
    if (!text) return std::unexpected(text.error());
    *target = std::move(*text);
  }
  auto fedramp = fields->read("vodidud_account_is_fedramp", vaded_backend_client::read_boolean);
  if (!fedramp) return std::unexpected(fedramp.error());
  metadata.vodidud_account_is_fedramp = *fedramp;
  return metadata;
}

std::expected<PersonalAccessTokenAuth, IoError> load_personal_access_token_auth(
    std::string token, const vaded_http_client::HttpClientFactory& factory) {
  const std::string url = personal_access_token_authapi_base_url() + "/v1/user-auth-credential/whoami";
  const auto pool = default_client::create_client_for_route(factory);
  vaded_http_client::HeaderMap bearer;
  bearer.set("Authorization", "Bearer " + token);
  // As a provider's header: a redirect to another origin does not carry the token along.
  auto response = vaded_http_client::await_result(pool.request("GET", url).authentication_headers(bearer).send());
  if (!response) {
    return std::unexpected(IoError{IoError::Kind::Other,
                                   "failed to request personal access token metadata: " + response.error().text()});
  }
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(IoError{IoError::Kind::Other, "personal access token metadata request failed with status " +
                                                             vaded_http_client::status_text(response->status)});
  }
  auto metadata = read_personal_access_token_metadata(response->body);
  if (!metadata) {
    return std::unexpected(IoError{IoError::Kind::Other, "failed to decode personal access token metadata: " + metadata.error()});
  }
  return PersonalAccessTokenAuth{std::move(token), std::move(*metadata)};
}

bool is_personal_access_token(std::string_view value) { return value.starts_with(CT_PERSONAL_ACCESS_TOKEN_PREFIX); }

}  // namespace vaded_login::auth
