#pragma once
// A deferred "browser.page.waitForURL" or "browser.page.waitForLoadState": one tab watched through a
// debugger lease and an event subscription of its own. The service prepares it once, polls it on every
// turn of the run loop until it hands back a result, and cancels it when the invocation ends; after any
// result the waiter holds nothing of the browser. Used from one loop, one call at a time. It does not say
// which frame a same-document navigation happened in.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/page_waiters/navigation/browser_navigation_wait_request.hpp"
#include "browser_provider/page_waiters/navigation/navigation_url_pattern.hpp"
#include "browser_provider/persistent_observers/tab_observation/movable_deadline.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"

namespace browser_provider {

class CorvaneZurireviBrowserNavigationWaiter {
 public:
  using Deadline = PersistentTabChannel::Deadline;
  using Result = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;

  // The deadline is counted from now.
  CorvaneZurireviBrowserNavigationWaiter(std::string requestID, std::string invocationID,
                                         const BrowserNavigationWaitRequest& request,
                                         std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                                         std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);

  const std::string& requestID() const { return requestID_; }
  const std::string& invocationID() const { return invocationID_; }
  const BrowserPageTarget& target() const { return target_; }
  Deadline deadline() const { return deadline_.at(); }
  // Moves the deadline later (the user answered a form meanwhile); safe beside a running poll.
  void extendDeadline(std::chrono::duration<double> interval) { deadline_.extend(interval); }

  // Once, right after construction. A failed preparation has released what it took.
  std::expected<void, BrowserProgramFailure> prepare();
  // Nothing while the wait goes on and for a finished waiter; otherwise the result, once.
  std::optional<Result> poll();
  // Ends a waiter that has not finished; a failure only when releasing failed.
  std::optional<BrowserProgramFailure> cancel();

 private:
  std::expected<void, BrowserProgramFailure> prepareSteps();
  // Reads the main frame; when the condition holds already, keeps the result for the first poll.
  std::expected<void, BrowserProgramFailure> testCurrentState();
  std::expected<bool, BrowserProgramFailure> conditionHolds(const std::string& url);
  std::expected<bool, BrowserProgramFailure> eventSatisfiesWait(const CorvaneZurireviDebuggerLifecycleEvent& event);
  std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure> drainEvents();
  std::optional<Result> observe();
  BrowserProgramFailure timedOut() const;
  Result finish(Result result);
  std::vector<BrowserProgramFailure> releaseResources();
  BrowserProgramJSONValue successValue(const std::string& url, std::string_view triggeringEvent) const;

  std::string requestID_;
  std::string invocationID_;
  BrowserPageTarget target_;
  MovableDeadline deadline_;
  PersistentTabChannel channel_;
  BrowserNavigationWaitKind kind_;
  std::optional<NavigationURLPattern> pattern_;  // for a URL wait, compiled once
  std::int64_t timeoutMilliseconds_;
  std::optional<std::string> subscriptionID_;
  bool debuggerLeaseAcquired_ = false;
  std::optional<std::string> sourceFrameID_;
  std::optional<BrowserProgramJSONValue> readyResult_;
  bool finished_ = false;
};

}  // namespace browser_provider
