#pragma once
// The program's credential operations over the keyring storage in its direct form: the one keychain
// item in the Secret Service, which the application reads.
#include <string>

#include "signin/program/credential_operations.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace corvane_talvo_vodidud_login {

class KeyringCredentials final : public CredentialOperations {
 public:
  KeyringCredentials(foundation::BlockingExecutor& blocking, foundation::Clock& clock,
                     vaded_login::oauth::TokenRequestSender send_token_request, std::string backend_base_url)
      : blocking_(blocking),
        clock_(clock),
        sendTokenRequest_(std::move(send_token_request)),
        backendBaseURL_(std::move(backend_base_url)) {}

  void install_keychain() override;
  boost::asio::awaitable<std::expected<StatusRecord, FailureCode>> snapshot(const std::filesystem::path& home,
                                                                           bool with_usage) override;
  std::expected<void, FailureCode> logout(const std::filesystem::path& home) override;
  boost::asio::awaitable<std::expected<void, FailureCode>> refresh(const std::filesystem::path& home) override;
  vaded_login::server::CredentialSaver saver() override;
  std::string oauth_client_id() override;

 private:
  foundation::BlockingExecutor& blocking_;
  foundation::Clock& clock_;
  vaded_login::oauth::TokenRequestSender sendTokenRequest_;
  std::string backendBaseURL_;
};

}  // namespace corvane_talvo_vodidud_login
