#pragma once
// The responses relay's recovery scopes as a test records them: every begin and end, in order; each
// scope opens under the epoch the test chose. In process, for the bus's own tests; the product's scopes
// go over the relay's control channel (ResponsesRelayMediaRecoveryChannel).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/agent_runtime/bus/media_recovery/agent_media_recovery_relay.hpp"

namespace wayfern::testing {

class RecordingMediaRecoveryRelay final : public AgentMediaRecoveryRelay {
 public:
  explicit RecordingMediaRecoveryRelay(std::uint64_t epoch) : epoch_(epoch) {}

  // "begin <thread> <failed turn>" and "end <thread> <failed turn> <epoch>".
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  boost::asio::awaitable<Result<std::uint64_t>> beginMediaRecovery(AgentMediaRecoveryScope scope) override {
    record("begin " + scope.thread + " " + scope.failedTurn);
    co_return epoch_;
  }
  boost::asio::awaitable<Result<void>> endMediaRecovery(AgentMediaRecoveryScope scope, std::uint64_t epoch) override {
    record("end " + scope.thread + " " + scope.failedTurn + " " + std::to_string(epoch));
    co_return Result<void>();
  }

 private:
  void record(std::string entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
  }
  const std::uint64_t epoch_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

}  // namespace wayfern::testing
