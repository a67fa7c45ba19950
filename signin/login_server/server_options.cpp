#include "signin/login_server/server_options.hpp"

#include "signin/oauth/service_endpoints.hpp"

namespace vaded_login::server {

ServerOptions ServerOptions::make(std::filesystem::path vaded_home, std::string client_id,
                                  std::optional<std::vector<std::string>> allowed_workspace_ids,
                                  CredentialSaver save_credentials, oauth::TokenRequestSender send_token_request) {
  ServerOptions options;
  options.vaded_home = std::move(vaded_home);
  options.client_id = std::move(client_id);
  options.issuer = std::string(default_issuer());
  options.allowed_workspace_ids = std::move(allowed_workspace_ids);
  options.save_credentials = std::move(save_credentials);
  options.send_token_request = std::move(send_token_request);
  return options;
}

}  // namespace vaded_login::server
