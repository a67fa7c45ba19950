#pragma once
// MacOSCorvaneAPIClient: the account service API over HTTPS. Every answer passes one fixed pipeline:
// transport, size (1,048,576 bytes), HTTP status class, the service's JSON envelope, its business code,
// the presence of data, then the record's conversion and validation. Each way out is one case of
// `CorvaneClientFailure`; service and protocol problems are also recorded as non-fatal error reports,
// whose texts are redacted and never carry a token or the device identifier.
//
// An actor with no mutable state: several operations may be in flight at once.
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "app/account/account_client/api/corvane_url_session.hpp"
#include "app/account/account_client/api/macos_corvane_client_identity.hpp"
#include "app/account/account_client/corvane_client.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class MacOSCorvaneAPIClient final : public foundation::Actor, public CorvaneClient {
 public:
  static constexpr std::size_t kResponseBodyLimit = 1'048'576;
  static constexpr std::size_t kEvidenceMessageCharacters = 512;

  // Without a session the client makes its own with the default configuration (60 s time-outs).
  MacOSCorvaneAPIClient(const boost::asio::any_io_executor& executor, const MacOSCorvaneClientIdentity& identity,
                        std::string applicationVersion, std::shared_ptr<CorvaneURLSession> session = nullptr);

  // The identity's web base URL with "api/" appended.
  const std::string& apiBaseURL() const { return apiBaseURL_; }

  boost::asio::awaitable<Result<CorvaneUserResponse>> fetchUser(std::string accessToken,
                                                                std::string deviceIdentifier) override;
  boost::asio::awaitable<Result<CorvaneMembership>> fetchMembership(std::string accessToken) override;
  boost::asio::awaitable<Result<CorvaneUsage>> fetchUsage(std::string accessToken) override;
  boost::asio::awaitable<Result<CorvaneUserResponse>> refresh(std::string refreshToken) override;
  boost::asio::awaitable<Result<void>> signOut(std::string accessToken) override;

 private:
  struct Plan;
  // Sends the plan's request and notes its URL path in the plan; the body of a 2xx answer, or the
  // failure of transport, size, redirect or HTTP rejection (each recorded as the pipeline says).
  boost::asio::awaitable<Result<std::string>> exchange(Plan& plan);
  Plan makePlan(CorvaneResource resource, std::string path, bool withVersionQuery) const;

  std::string apiBaseURL_;
  std::string applicationName_;
  std::string applicationVersion_;
  std::shared_ptr<CorvaneURLSession> session_;
};

}  // namespace wayfern
