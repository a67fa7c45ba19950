#pragma once
// NSWorkspaceApplicationActivationSource: which application became active and which quit, as streams
// that begin with the application frontmost when they open and repeat it after the machine, its screens,
// the session or the screen lock come back (see WorkspaceActivationSubscription). Each stream has a
// subscription of its own; when its consumer lets it go, the subscription's observers are removed.
// Streams are unbounded: no activation is lost to a slow consumer. The frontmost application is read on a
// lane of the blocking calls (it asks the window server); notices that come while a stream's first
// reading is under way follow that reading. Main executor only.
#include <map>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/workspace_sources/workspace_stream_subscriptions.hpp"
#include "app/windows/workspace_sources/workspace_activation_subscription.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

class NSWorkspaceApplicationActivationSource final
    : public ApplicationActivationSource,
      public std::enable_shared_from_this<NSWorkspaceApplicationActivationSource> {
 public:
  static std::shared_ptr<NSWorkspaceApplicationActivationSource> make(
      boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
      std::shared_ptr<platform::WorkspaceEvents> workspace, std::shared_ptr<AccessibilityCallLane> reads);
  NSWorkspaceApplicationActivationSource(const NSWorkspaceApplicationActivationSource&) = delete;
  NSWorkspaceApplicationActivationSource& operator=(const NSWorkspaceApplicationActivationSource&) = delete;

  std::expected<std::int32_t, ApplicationActivationFailure> frontmostApplicationProcessID() override;
  boost::asio::awaitable<std::expected<ObservationStream<ApplicationActivationEvent>, ApplicationActivationFailure>>
  observeActivations() override;

  std::size_t subscriptionCount() const { return subscriptions_.size(); }

 private:
  NSWorkspaceApplicationActivationSource(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                         std::shared_ptr<platform::WorkspaceEvents> workspace,
                                         std::shared_ptr<AccessibilityCallLane> reads);
  void handle(const foundation::Uuid& id, WorkspaceActivationSubscription::Outcome outcome);
  void removeSubscription(const foundation::Uuid& id);

  boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  std::shared_ptr<platform::WorkspaceEvents> workspace_;
  std::shared_ptr<AccessibilityCallLane> reads_;
  // The notices of each stream whose first reading is under way, in the order they came.
  std::map<foundation::Uuid, std::vector<WorkspaceActivationSubscription::Outcome>> opening_;
  // Its streams end when the source goes.
  WorkspaceStreamSubscriptions<WorkspaceActivationSubscription, ApplicationActivationEvent> subscriptions_;
};

}  // namespace wayfern
