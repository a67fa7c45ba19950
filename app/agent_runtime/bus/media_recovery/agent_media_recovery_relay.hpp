#pragma once
// What a media-budget recovery needs of the responses relay: a recovery scope for the thread and its
// refused turn, opened under the relay's control epoch and closed again with the same epoch. Present
// only for a relay that was started with a recovery media directory.
#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace wayfern {

struct AgentMediaRecoveryScope {
  std::string thread;
  std::string failedTurn;
  friend bool operator==(const AgentMediaRecoveryScope&, const AgentMediaRecoveryScope&) = default;
};

class AgentMediaRecoveryRelay {
 public:
  template <typename T>
  using Result = std::expected<T, std::string>;  // failure: what the relay or its channel said

  virtual ~AgentMediaRecoveryRelay() = default;

  // "beginMediaRecovery": the epoch the scope was opened under.
  virtual boost::asio::awaitable<Result<std::uint64_t>> beginMediaRecovery(AgentMediaRecoveryScope scope) = 0;
  // "endMediaRecovery" with the epoch the scope was opened under.
  virtual boost::asio::awaitable<Result<void>> endMediaRecovery(AgentMediaRecoveryScope scope, std::uint64_t epoch) = 0;
};

}  // namespace wayfern
