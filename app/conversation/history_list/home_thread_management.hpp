#pragma once
// Archiving a thread and restoring an archived one: the runtime's "thread/archive" or "thread/unarchive"
// request on a delivery channel of its own, and the failures the history lists show for them. A
// failure's code is what the alerts and the analytics carry.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(HomeThreadManagementOperation, archive, unarchive);

class HomeThreadManagementFailure {
 public:
  enum class Case { runtimeUnavailable, runtime, activeThreadCannotBeArchived, selectionStale };

  // The runtime is not composed; the composition's failure when there is one.
  static HomeThreadManagementFailure runtimeUnavailable(std::optional<AgentRuntimeCompositionFailure> failure);
  // The bus refused or failed the operation's request.
  static HomeThreadManagementFailure runtime(HomeThreadManagementOperation operation, AgentRuntimeBusFailure failure);
  static HomeThreadManagementFailure activeThreadCannotBeArchived() { return {Case::activeThreadCannotBeArchived}; }
  static HomeThreadManagementFailure selectionStale() { return {Case::selectionStale}; }

  Case kind() const { return kind_; }
  const std::optional<AgentRuntimeBusFailure>& busFailure() const { return busFailure_; }
  const std::optional<HomeThreadManagementOperation>& operation() const { return operation_; }
  // "runtimeUnavailable"; "threadArchive." or "threadUnarchive." and the bus failure's code;
  // "activeThreadCannotBeArchived"; "selectionStale".
  std::string code() const;
  // A runtime failure after which the request may have run all the same.
  bool requestMayHaveExecuted() const;

  friend bool operator==(const HomeThreadManagementFailure&, const HomeThreadManagementFailure&) = default;

 private:
  HomeThreadManagementFailure(Case kind) : kind_(kind) {}  // NOLINT: the factories above

  Case kind_;
  std::optional<HomeThreadManagementOperation> operation_;
  std::optional<AgentRuntimeBusFailure> busFailure_;
  std::optional<AgentRuntimeCompositionFailure> compositionFailure_;
};

class HomeThreadManagementService {
 public:
  static constexpr std::chrono::seconds kRequestTimeout{30};

  HomeThreadManagementService() = default;  // no runtime: every operation fails with runtimeUnavailable
  // `clock` gives the request's deadline and outlives the service.
  HomeThreadManagementService(AgentRuntimeService runtime, foundation::Clock& clock)
      : runtime_(std::move(runtime)), clock_(&clock) {}

  // Sends the operation's request with {"threadId"} and a 30-second deadline on a runtime channel opened
  // for it and closed before it returns. A failed request (but a cancelled wait) is reported as
  // "runtime_request" by the bus.
  boost::asio::awaitable<std::expected<void, HomeThreadManagementFailure>> perform(
      HomeThreadManagementOperation operation, ThreadID threadID) const;

 private:
  std::optional<AgentRuntimeService> runtime_;
  foundation::Clock* clock_ = nullptr;
};

}  // namespace wayfern
