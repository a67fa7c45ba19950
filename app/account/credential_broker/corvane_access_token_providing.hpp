#pragma once
// The account's source of access tokens as the runtime bus reads it: the current token, and every
// later change of it, each with the credential epoch it belongs to.
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_client/corvane_access_token.hpp"
#include "app/account/account_client/corvane_access_token_failure.hpp"
#include "app/account/account_client/corvane_access_token_update.hpp"
#include "foundation/concurrency/bounded_stream.hpp"

namespace wayfern {

class CorvaneAccessTokenProviding {
 public:
  using UpdateStream = foundation::BoundedStream<CorvaneAccessTokenUpdate>;
  // None while signed out.
  using CurrentCredential = std::expected<std::optional<CorvaneAccessToken>, CorvaneAccessTokenFailure>;

  virtual ~CorvaneAccessTokenProviding() = default;

  // A new unbounded stream of every later change, registered before the call returns; the
  // registration ends when the consumer drops the stream.
  virtual boost::asio::awaitable<std::shared_ptr<UpdateStream>> accessTokenUpdates() = 0;
  virtual boost::asio::awaitable<CurrentCredential> currentCredential() = 0;
};

}  // namespace wayfern
