#pragma once
// MacOSCorvaneCredentialBroker: hands the account's current access token to its consumers and tells
// them of every change. The account service establishes a token after a sign-in or a refresh and
// clears it at sign-out or when the service invalidates it; each change moves the credential epoch on
// by one, so consumers can order what they receive.
//
// Not kept here yet: the keychain copy of the credential and the refresh of an expiring token; the
// account service that owns them hands the broker each token it obtains.
//
// An actor: its state lives on its strand.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/account/credential_broker/corvane_access_token_providing.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class MacOSCorvaneCredentialBroker final : public foundation::Actor, public CorvaneAccessTokenProviding {
 public:
  using ChangeResult = std::expected<CorvaneCredentialEpoch, CorvaneCredentialFailure>;

  explicit MacOSCorvaneCredentialBroker(const boost::asio::any_io_executor& executor) : Actor(executor) {}

  boost::asio::awaitable<std::shared_ptr<UpdateStream>> accessTokenUpdates() override;
  boost::asio::awaitable<CurrentCredential> currentCredential() override;

  // Makes `rawValue` the current token under the next epoch and tells every observer; the epoch is
  // answered. Fails with runtimeEpochExhausted once the epoch cannot grow any more.
  boost::asio::awaitable<ChangeResult> establish(std::string rawValue);
  // Drops the current token from the next epoch on; `reason` is present when the service
  // invalidated it.
  boost::asio::awaitable<ChangeResult> clear(std::optional<CorvaneCredentialInvalidationReason> reason);

 private:
  ChangeResult publish(std::optional<std::string> rawValue, std::optional<CorvaneCredentialInvalidationReason> reason);

  std::optional<CorvaneAccessToken> current_;
  CorvaneCredentialEpoch epoch_;
  std::map<foundation::Uuid, std::weak_ptr<UpdateStream>> observers_;
};

}  // namespace wayfern
