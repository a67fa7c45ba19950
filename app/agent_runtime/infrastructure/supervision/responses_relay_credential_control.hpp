#pragma once
// What the runtime supervisor needs of the responses relay's control channel: the relay keeps its own
// copy of the account credential, changed in two steps (prepare under the next epoch, then commit or
// abort) so that it never serves a key the runtime refused. Each operation completes when the relay
// has answered the control command, or fails with why it could not be carried out.
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/corvane_credential_epoch.hpp"

namespace wayfern {

struct ResponsesRelayControlFailure {
  std::string description;  // what the relay or its channel said; never holds the credential
  friend bool operator==(const ResponsesRelayControlFailure&, const ResponsesRelayControlFailure&) = default;
};

class ResponsesRelayCredentialControl {
 public:
  template <typename T>
  using Result = std::expected<T, ResponsesRelayControlFailure>;

  virtual ~ResponsesRelayCredentialControl() = default;

  // "prepareCorvane" with the key under the epoch one above the relay's current one; that epoch.
  virtual boost::asio::awaitable<Result<CorvaneCredentialEpoch>> prepareCorvaneCredential(std::string apiKey) = 0;
  // "commitCorvane" with a prepared epoch.
  virtual boost::asio::awaitable<Result<void>> commitCorvaneCredential(CorvaneCredentialEpoch epoch) = 0;
  // "clearCorvane" with the epoch two above the current one.
  virtual boost::asio::awaitable<Result<void>> clearCorvaneCredential() = 0;
  // One control command with its epoch and, for the commands that carry one, the credential.
  virtual boost::asio::awaitable<Result<void>> sendControlCommand(std::string command, CorvaneCredentialEpoch epoch,
                                                                  std::optional<std::string> apiKey) = 0;
};

}  // namespace wayfern
