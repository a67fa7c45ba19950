#pragma once
// MacOSWindowObservationControllerFactory: builds the accessibility, window-server and semantic sources
// once, each behind a shared source, so that every controller observing one window shares one underlying
// observation of it per source; `makeController` wires a new, unstarted controller for one window with
// a new observation ID, its own activation source and the three sources in the order accessibility
// (supplementary), window server (required), semantics (required). Only builds objects: nothing is
// started and the desktop is not asked anything. Main executor.
#include <expected>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/accessibility_source/ax_window_observation_source.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_sources/window_observation_source_configuration.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_change_signals.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/window_server_connection.hpp"
#include "platform/desktop/window_space_operations.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

class MacOSWindowObservationControllerFactory final : public WindowObservationControllerCreating {
 public:
  // What the sources read. The accessibility client outlives the factory, the blocking executor (where
  // the semantic samples are taken) the calls under way on it.
  struct Desktop {
    boost::asio::any_io_executor mainExecutor;
    foundation::Clock& clock;
    foundation::BlockingExecutor& blocking;
    std::shared_ptr<DesktopTopologyProviding> topology;
    platform::AccessibilityClient& accessibility;
    AccessibilityCallLanes accessibilityLanes;
    std::shared_ptr<platform::WorkspaceEvents> workspace;
    std::shared_ptr<platform::WindowListQueries> windowList;
    std::shared_ptr<platform::WindowServerConnection> windowServer;
    std::shared_ptr<platform::WindowSpaceOperations> spaces;
    // Brings the window server's reads as the desktop announces a change; the interval is the fallback.
    std::shared_ptr<platform::WindowChangeSignals> windowChanges = nullptr;
  };

  // Fails naming the first source, in that order, whose interval is not greater than zero.
  static std::expected<std::shared_ptr<MacOSWindowObservationControllerFactory>,
                       WindowObservationControllerCreationFailure>
  make(Desktop desktop, foundation::Clock::Duration accessibilityGeometryCoalescingInterval,
       foundation::Clock::Duration windowServerPollingInterval, foundation::Clock::Duration semanticSamplingInterval);

  // Never fails.
  std::shared_ptr<WindowObservationController> makeController(WindowIdentity identity) override;

  // The configurations every controller gets, in order.
  const std::vector<WindowObservationSourceConfiguration>& sourceConfigurations() const { return configurations_; }
  // The accessibility source itself, without the sharing layer, for the retained window metadata reads.
  const std::shared_ptr<AXWindowObservationSource>& rawAccessibilitySource() const { return rawAccessibilitySource_; }

 private:
  MacOSWindowObservationControllerFactory(Desktop desktop, std::shared_ptr<AXWindowObservationSource> accessibility,
                                          std::shared_ptr<WindowObservationSource> windowServer,
                                          std::shared_ptr<WindowObservationSource> semantics);

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  std::shared_ptr<platform::WorkspaceEvents> workspace_;
  // Each controller's workspace activations read the frontmost application on a lane of these.
  AccessibilityCallLanes lanes_;
  std::shared_ptr<AXWindowObservationSource> rawAccessibilitySource_;
  // The shared sources, in the order accessibility, window server, semantics.
  std::vector<WindowObservationSourceConfiguration> configurations_;
};

}  // namespace wayfern
