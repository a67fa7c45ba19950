#pragma once
// AccessibilityWebReadiness: makes a window's preparation wait, for about a second, until the window's
// accessibility tree holds an element whose role is "AXWebArea", so that the reads after it see the web
// content. It waits only for windows that look like web content (the window's first child lists the
// attribute "ChromeAXNodeId") or when the caller forces it (the enablement changed this target's
// accessibility itself). Within one tool-call scope a window of a process instance is waited on once:
// later requests return nothing at once while the attempt is remembered.
//
// The wait's accessibility reads run on the blocking executor, each bounded by the wait's deadlines;
// its sleeps are on the injected clock and end early when the wait is released or cancelled.
// Thread-safe.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WebAreaReadinessStatus, observed, timedOut, targetChanged, permissionDenied, cancelled,
                      sessionReleased)

// {"method": "webAreaReadiness", "status", "initialDelayMs": 100, "pollIntervalMs": 50, "timeoutMs": 1000}: the
// fixed timing of the wait, whatever it took.
foundation::Json webAreaReadinessEvidence(WebAreaReadinessStatus status);

class AccessibilityWebReadiness {
 public:
  // All must outlive the readiness.
  AccessibilityWebReadiness(platform::AccessibilityClient& client, platform::WindowListQueries& windows,
                            foundation::Clock& clock, foundation::BlockingExecutor& blocking);

  // The evidence of the wait, or nothing when no wait was made (the window cannot be resolved, does not
  // look like web content without `forceWait`, or was waited on in this scope already).
  boost::asio::awaitable<std::optional<foundation::Json>> prepare(platform::ProcessInstanceIdentity process,
                                                                  std::uint32_t windowID, ComputerToolCallScope scope,
                                                                  bool forceWait, std::stop_token cancellation = {});
  // Every wait in progress ends with "sessionReleased"; every attempt is forgotten.
  void cancelAll();
  // The same for the waits and attempts of the scopes `matching` accepts.
  void releaseMatching(const std::function<bool(const ComputerToolCallScope&)>& matching);

 private:
  struct Attempt {
    std::uint64_t id = 0;
    platform::ProcessInstanceIdentity process;
    std::uint32_t windowID = 0;
    ComputerToolCallScope scope;
  };
  struct Active {
    ComputerToolCallScope scope;
    std::shared_ptr<std::stop_source> stop;
    bool released = false;
  };
  struct WaitTarget {
    platform::ProcessInstanceIdentity process;
    std::uint32_t windowID = 0;
  };
  enum class PollEnd { noResult, observed, targetChanged, permissionDenied, cancelled };

  boost::asio::awaitable<std::optional<WebAreaReadinessStatus>> waitForWebArea(WaitTarget target, bool forceWait,
                                                                               std::stop_token stop);
  // Blocking, on the executor: the window's element when it looks like web content or the wait is forced.
  std::optional<platform::AccessibilityElement> windowToWaitOn(const WaitTarget& target, bool forceWait);
  // Blocking, on the executor: one depth-first search of the window's tree before `deadline`.
  PollEnd poll(const WaitTarget& target, const platform::AccessibilityElement& window,
               foundation::Clock::TimePoint deadline, const std::stop_token& stop);
  bool windowStillBelongsTo(const WaitTarget& target);
  void release(const std::function<bool(const ComputerToolCallScope&)>& matching);

  platform::AccessibilityClient& client_;
  platform::WindowListQueries& windows_;
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  std::mutex mutex_;
  std::uint64_t nextAttemptID_ = 1;
  // In the order they were made.
  std::vector<Attempt> attempts_;
  std::map<std::uint64_t, Active> active_;
};

}  // namespace wayfern
