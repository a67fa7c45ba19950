#pragma once
// What the program's operations need of the stored credential: the keychain backend installed, the
// status record built from what is stored, the credential removed or refreshed, and the saver a
// completed sign-in stores through. The keyring-backed implementation is the program's; tests give
// their own only where no process boundary exists.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <filesystem>

#include "libs/signin_status/status_record.hpp"
#include "signin/login_server/server_options.hpp"

namespace corvane_talvo_vodidud_login {

class CredentialOperations {
 public:
  virtual ~CredentialOperations() = default;

  // Once per process, after the home directory exists and before anything stored is opened.
  virtual void install_keychain() = 0;
  // The connected or notConnected record, with the rate limits when asked; or the failure code.
  virtual boost::asio::awaitable<std::expected<StatusRecord, FailureCode>> snapshot(const std::filesystem::path& home,
                                                                                   bool with_usage) = 0;
  // "credentialDeleteFailed" when the stored credential cannot be deleted; nothing stored is success.
  virtual std::expected<void, FailureCode> logout(const std::filesystem::path& home) = 0;
  // "notConnected" when nothing is stored, "credentialReadFailed", or "refreshFailed".
  virtual boost::asio::awaitable<std::expected<void, FailureCode>> refresh(const std::filesystem::path& home) = 0;
  virtual vaded_login::server::CredentialSaver saver() = 0;
  // The OAuth client id of the sign-in.
  virtual std::string oauth_client_id() = 0;
};

}  // namespace corvane_talvo_vodidud_login
