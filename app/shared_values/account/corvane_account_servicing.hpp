#pragma once
// What the agent runtime asks of the account service: that an account is signed in before it sends
// model work on the account's behalf, and a refresh of the account after the model service refused
// a turn for an account reason.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/account/corvane_account_service_failure.hpp"
#include "app/shared_values/account/corvane_account_snapshot.hpp"

namespace wayfern {

class CorvaneAccountServicing {
 public:
  virtual ~CorvaneAccountServicing() = default;
  // Whether an account is signed in (every caller only needs that). Fails with operationInProgress(signingOut) while a sign-out runs and with
  // credential(unavailable) while no account is active; a sign-in or refresh under way passes.
  virtual boost::asio::awaitable<std::expected<void, CorvaneAccountServiceFailure>> requireActiveAccount() = 0;
  // Reloads the account's profile, membership and usage; fails with operationInProgress while
  // another account operation runs.
  virtual boost::asio::awaitable<std::expected<CorvaneAccountSnapshot, CorvaneAccountServiceFailure>> refresh() = 0;
};

}  // namespace wayfern
