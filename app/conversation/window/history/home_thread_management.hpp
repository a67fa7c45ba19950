#pragma once
// Archiving a thread from the conversation window: the runtime's "thread/archive" request and the
// failures the window shows for it. The failure's code is what the alert and the analytics carry.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class HomeThreadManagementFailure {
 public:
  enum class Case { runtimeUnavailable, runtime, activeThreadCannotBeArchived, selectionStale };

  // The runtime is not composed; the composition's failure when there is one.
  static HomeThreadManagementFailure runtimeUnavailable(std::optional<AgentRuntimeCompositionFailure> failure);
  // The archive request failed.
  static HomeThreadManagementFailure runtime(AgentRuntimeBusFailure failure);
  static HomeThreadManagementFailure activeThreadCannotBeArchived() { return {Case::activeThreadCannotBeArchived}; }
  static HomeThreadManagementFailure selectionStale() { return {Case::selectionStale}; }

  Case kind() const { return kind_; }
  const std::optional<AgentRuntimeBusFailure>& busFailure() const { return busFailure_; }
  // "runtimeUnavailable", "threadArchive." and the bus failure's code, "activeThreadCannotBeArchived",
  // "selectionStale".
  std::string code() const;
  // A runtime failure after which the archive may have happened all the same.
  bool requestMayHaveExecuted() const;

  friend bool operator==(const HomeThreadManagementFailure& a, const HomeThreadManagementFailure& b) {
    return a.kind_ == b.kind_ && a.busFailure_ == b.busFailure_ && a.compositionFailure_ == b.compositionFailure_;
  }

 private:
  HomeThreadManagementFailure(Case kind) : kind_(kind) {}  // NOLINT: the factories above

  Case kind_;
  std::optional<AgentRuntimeBusFailure> busFailure_;
  std::optional<AgentRuntimeCompositionFailure> compositionFailure_;
};

class HomeThreadManagementService {
 public:
  static constexpr std::chrono::seconds kRequestTimeout{30};

  HomeThreadManagementService() = default;  // no runtime: every archive fails with runtimeUnavailable
  // `clock` gives the request's deadline and outlives the service.
  HomeThreadManagementService(AgentRuntimeService runtime, foundation::Clock& clock)
      : runtime_(std::move(runtime)), clock_(&clock) {}

  // Sends "thread/archive" with {"threadId"} and a 30-second deadline.
  boost::asio::awaitable<std::expected<void, HomeThreadManagementFailure>> archive(std::string threadID) const;

 private:
  std::optional<AgentRuntimeService> runtime_;
  foundation::Clock* clock_ = nullptr;
};

}  // namespace wayfern
