#pragma once
// MacOSComputerObservationSettler: after input reached another application, waits until that
// application's accessibility notifications have been quiet for 250 ms (at most 5 s), or until waiting
// is pointless (no permission, target window gone or owned by another process instance, scope released,
// task cancelled). A settle is announced with `registerSettle` and run once by `settle`; the answer is
// the JSON outcome {"status", "method", "elapsedMs"}. One settler serves the application.
//
// Its state lives on its own strand. Accessibility and window-server calls block, so they run on the
// blocking pool; notifications arrive on the main context and only stamp the time of the last one.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/observation/shared/observation_process_identity.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

class MacOSComputerObservationSettler : public foundation::Actor {
 public:
  static constexpr std::chrono::milliseconds kQuietWindow{250};
  static constexpr std::chrono::seconds kDeadline{5};
  static constexpr double kMessagingTimeoutSeconds = 0.1;

  struct Parts {
    platform::AccessibilityClient& client;
    platform::WindowListQueries& windows;
    foundation::Clock& clock;
    foundation::BlockingExecutor& blocking;
    ObservationProcessIdentityReader readIdentity;
    // The wait before the first look at a process (observation_initial_delay.hpp).
    std::function<std::chrono::milliseconds(std::int32_t)> initialDelay;
  };

  struct Pending {
    ComputerToolCallScope scope;
    platform::ProcessInstanceIdentity process;
  };
  struct Active {
    ComputerToolCallScope scope;
    bool released = false;
  };

  MacOSComputerObservationSettler(const boost::asio::any_io_executor& executor, Parts parts);

  // ("register" is the language's keyword.) Replaces a pending settle of the same scope and process id.
  boost::asio::awaitable<void> registerSettle(ComputerToolCallScope scope, platform::ProcessInstanceIdentity process);
  // Nothing when no settle of this scope and process instance is pending.
  boost::asio::awaitable<std::optional<foundation::Json>> settle(std::uint32_t windowID, std::int32_t processID,
                                                                 std::uint64_t startSeconds, std::uint64_t startMicroseconds,
                                                                 ComputerToolCallScope scope, bool includingScrollEvents);
  boost::asio::awaitable<void> releaseAll();
  // Pending settles of exactly this scope; running ones of its thread (any turn).
  boost::asio::awaitable<void> releaseScopes(ComputerToolCallScope scope);
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID);

  // What is pending and running now, for tests and diagnostics.
  boost::asio::awaitable<std::size_t> pendingCount();
  boost::asio::awaitable<std::size_t> activeCount();

 private:
  struct Observation;

  boost::asio::awaitable<std::string_view> run(std::uint32_t windowID, platform::ProcessInstanceIdentity process,
                                               std::shared_ptr<Active> active, foundation::Clock::TimePoint start,
                                               std::shared_ptr<Observation>& observation, bool includingScrollEvents);
  // "permissionDenied" without trust, "targetChanged" when the window is gone or its owner is another
  // process instance; nothing when the settle may go on.
  boost::asio::awaitable<std::optional<std::string_view>> checkTarget(std::uint32_t windowID,
                                                                     platform::ProcessInstanceIdentity process);

  Parts parts_;
  std::vector<Pending> pending_;
  std::map<foundation::Uuid, std::shared_ptr<Active>> active_;
};

}  // namespace wayfern
