#pragma once
// WorkspaceActivationSubscription: the workspace observers of one activation stream. It watches
// activations and terminations, and the four moments after which the frontmost application may have
// changed unseen (the machine or its screens woke, the session became active again, the screen was
// unlocked); after each of those it re-reads the frontmost application 0.25, 1.25, 3.25 and 8.25 s later
// and announces it again, restarting the sequence when another such moment comes; the frontmost
// application is read on a lane of the blocking calls (it asks the window server). Its observers and
// its recovery task hold it weakly; it removes its observers when stopped or destroyed. Main executor only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

struct WorkspaceActivationSignal {
  OBSERVATION_CASE(activated, std::int32_t processID = 0;);
  OBSERVATION_CASE(terminated, std::int32_t processID = 0;);
  OBSERVATION_CASES(WorkspaceActivationSignal, activated, terminated);
};

class WorkspaceActivationSubscription : public std::enable_shared_from_this<WorkspaceActivationSubscription> {
 public:
  using Outcome = std::variant<WorkspaceActivationSignal, ApplicationActivationFailure>;
  using EventHandler = std::function<void(Outcome)>;

  // Each measured on the monotonic clock from the end of the one before.
  static constexpr std::chrono::milliseconds kRecoveryWaits[] = {
      std::chrono::milliseconds(250), std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
      std::chrono::milliseconds(5000)};

  WorkspaceActivationSubscription(foundation::Uuid id, boost::asio::any_io_executor mainExecutor,
                                  foundation::Clock& clock, std::shared_ptr<platform::WorkspaceEvents> workspace,
                                  std::shared_ptr<AccessibilityCallLane> reads, EventHandler eventHandler);
  ~WorkspaceActivationSubscription();
  WorkspaceActivationSubscription(const WorkspaceActivationSubscription&) = delete;
  WorkspaceActivationSubscription& operator=(const WorkspaceActivationSubscription&) = delete;

  const foundation::Uuid& id() const { return id_; }
  // Installs the two workspace observers and the four recovery observers; nothing when started.
  void start();
  // Cancels the recovery and removes every observer; harmless twice.
  void stop();
  // Starts the re-announcement sequence again from its first wait.
  void scheduleRecovery();
  bool recovering() const { return recoveryTask_.has_value() && !recoveryTask_->finished(); }

 private:
  void handleApplicationNotification(ApplicationNotificationKind kind, const platform::WorkspaceNotification& notification);
  static boost::asio::awaitable<void> recover(std::weak_ptr<WorkspaceActivationSubscription> subscription,
                                              foundation::Clock& clock);

  foundation::Uuid id_;
  boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  std::shared_ptr<platform::WorkspaceEvents> workspace_;
  std::shared_ptr<AccessibilityCallLane> reads_;
  EventHandler eventHandler_;
  std::vector<platform::WorkspaceObserverToken> observerTokens_;
  std::vector<platform::WorkspaceObserverToken> recoveryObservers_;
  std::optional<foundation::OwnedTask<void>> recoveryTask_;
};

}  // namespace wayfern
