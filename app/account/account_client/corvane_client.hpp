#pragma once
// The account service API as the rest of the account client sees it: five operations, each one
// independent exchange that answers its result or a `CorvaneClientFailure`. Implementations may run
// several operations at once; the client keeps no credential and retries nothing.
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/account/corvane_client_failure.hpp"
#include "app/shared_values/account/corvane_membership.hpp"
#include "app/shared_values/account/corvane_usage.hpp"
#include "app/account/account_client/corvane_user_response.hpp"

namespace wayfern {

class CorvaneClient {
 public:
  template <typename T>
  using Result = std::expected<T, CorvaneClientFailure>;

  virtual ~CorvaneClient() = default;

  // The signed-in user; the credential only when the service issued one with the answer.
  virtual boost::asio::awaitable<Result<CorvaneUserResponse>> fetchUser(std::string accessToken,
                                                                        std::string deviceIdentifier) = 0;
  virtual boost::asio::awaitable<Result<CorvaneMembership>> fetchMembership(std::string accessToken) = 0;
  virtual boost::asio::awaitable<Result<CorvaneUsage>> fetchUsage(std::string accessToken) = 0;
  // Buys a new credential with the refresh token; the request carries no access token.
  virtual boost::asio::awaitable<Result<CorvaneUserResponse>> refresh(std::string refreshToken) = 0;
  // Tells the service the access token is no longer used.
  virtual boost::asio::awaitable<Result<void>> signOut(std::string accessToken) = 0;
};

}  // namespace wayfern
