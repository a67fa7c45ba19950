#pragma once
// NSWorkspaceDesktopSpaceChangeSource: every change of the active desktop space, with a reading of the
// application frontmost at that moment. Nothing is sent until the first change. Each stream has a
// subscription of its own, removed when its consumer lets the stream go; streams are unbounded. Main
// executor only.
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/workspace_sources/workspace_stream_subscriptions.hpp"
#include "app/windows/workspace_sources/workspace_space_subscription.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

class NSWorkspaceDesktopSpaceChangeSource final
    : public DesktopSpaceChangeSource,
      public std::enable_shared_from_this<NSWorkspaceDesktopSpaceChangeSource> {
 public:
  static std::shared_ptr<NSWorkspaceDesktopSpaceChangeSource> make(boost::asio::any_io_executor mainExecutor,
                                                                   std::shared_ptr<platform::WorkspaceEvents> workspace);
  NSWorkspaceDesktopSpaceChangeSource(const NSWorkspaceDesktopSpaceChangeSource&) = delete;
  NSWorkspaceDesktopSpaceChangeSource& operator=(const NSWorkspaceDesktopSpaceChangeSource&) = delete;

  boost::asio::awaitable<ObservationStream<DesktopSpaceChangeEvent>> observeSpaceChanges() override;

  std::size_t subscriptionCount() const { return subscriptions_.size(); }

 private:
  NSWorkspaceDesktopSpaceChangeSource(boost::asio::any_io_executor mainExecutor,
                                      std::shared_ptr<platform::WorkspaceEvents> workspace);
  void handle(const foundation::Uuid& id, std::expected<void, DesktopSpaceChangeFailure> outcome);
  DesktopSpaceFrontmostApplicationReading readFrontmostApplication(const WindowEvidence& evidence);
  void removeSubscription(const foundation::Uuid& id);

  boost::asio::any_io_executor mainExecutor_;
  std::shared_ptr<platform::WorkspaceEvents> workspace_;
  // Its streams end when the source goes.
  WorkspaceStreamSubscriptions<WorkspaceSpaceSubscription, DesktopSpaceChangeEvent> subscriptions_;
};

}  // namespace wayfern
