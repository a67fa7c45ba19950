#pragma once
// The account's source of access tokens for every consumer (the account service, the agent runtime
// bus, the model-service executors): the current token with its credential epoch, every later change,
// and the report that the service rejected the token of an epoch.
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/account/corvane_access_token.hpp"
#include "app/shared_values/account/corvane_access_token_failure.hpp"
#include "app/shared_values/account/corvane_access_token_update.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"
#include "app/shared_values/account/corvane_credential_invalidation_report.hpp"
#include "foundation/concurrency/bounded_stream.hpp"

namespace wayfern {

class CorvaneAccessTokenProviding {
 public:
  using UpdateStream = foundation::BoundedStream<CorvaneAccessTokenUpdate>;
  using AccessTokenResult = std::expected<CorvaneAccessToken, CorvaneAccessTokenFailure>;
  // None while signed out (nothing stored).
  using CurrentCredential = std::expected<std::optional<CorvaneAccessToken>, CorvaneAccessTokenFailure>;

  virtual ~CorvaneAccessTokenProviding() = default;

  // A usable token (refreshed first when it expires within a minute) and the epoch it belongs to.
  virtual boost::asio::awaitable<AccessTokenResult> currentAccessToken() = 0;
  // A new unbounded stream of every later change, registered before the call returns; the
  // registration ends when the consumer drops the stream.
  virtual boost::asio::awaitable<std::shared_ptr<UpdateStream>> accessTokenUpdates() = 0;
  // The service rejected the token of `epoch`: removes that credential, never a newer one.
  virtual boost::asio::awaitable<CorvaneCredentialInvalidationReport> invalidateCredential(
      CorvaneCredentialEpoch epoch, CorvaneCredentialInvalidation invalidation) = 0;

  // `currentAccessToken`, with nothing stored read as signed out rather than as a failure.
  boost::asio::awaitable<CurrentCredential> currentCredential();
};

}  // namespace wayfern
