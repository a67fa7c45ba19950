#pragma once
// Windows are moved, raised, opened and closed without a notification the resolver follows, so while it
// runs the monitor reads the on-screen order every interval (accepting a reading up to one interval old),
// asks the policy about the frontmost application, and evaluates again only when the decision differs
// from the one last seen and the order has settled. A failure that repeats on every tick is published
// once, until something else is seen.
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_target_resolution/mascot_target_resolution_failure.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

// Main thread only. Owned by the resolver beside the queries and the evaluations it uses, which outlive
// it with `orderSource` and `clock`.
class MascotWindowOrderingMonitor {
 public:
  MascotWindowOrderingMonitor(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                              MascotTargetEvaluationHost& host, MascotWindowOrderingQueries& queries,
                              MascotTargetEvaluation& evaluation, OnScreenWindowOrderingSource& orderSource,
                              MascotWindowOrderingCadence cadence = {});
  MascotWindowOrderingMonitor(const MascotWindowOrderingMonitor&) = delete;
  MascotWindowOrderingMonitor& operator=(const MascotWindowOrderingMonitor&) = delete;

  // Once, from the resolver's start: the first tick comes one interval later, each next one an interval
  // after the previous one ended (on the continuous clock). Fails while the resolver is not running
  // (`orderingMonitorStartedOutsideRunningState`) and when started before (`orderingMonitorAlreadyConnected`).
  std::expected<void, MascotTargetResolutionFailure> start();
  // Cancels the loop; a tick in flight ends at its current wait.
  void stop();

  // One tick, as the loop runs it.
  boost::asio::awaitable<void> tick();

 private:
  boost::asio::awaitable<void> run(std::weak_ptr<const bool> alive);
  void recordOrderingFailure(const OnScreenWindowOrderingFailure& failure);
  void recordPolicyFailure(const MascotWindowEligibilityPolicyFailure& failure);
  template <class FailedCase, class Failure>
  void record(const Failure& failure, MascotTargetResolutionFailure published);

  boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  MascotTargetEvaluationHost& host_;
  MascotWindowOrderingQueries& queries_;
  MascotTargetEvaluation& evaluation_;
  OnScreenWindowOrderingSource& orderSource_;
  MascotWindowOrderingCadence cadence_;
  std::optional<foundation::OwnedTask<void>> task_;
  // Let go with this object; a resumed tick that finds it gone touches nothing.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace wayfern
