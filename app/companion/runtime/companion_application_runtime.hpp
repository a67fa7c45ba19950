#pragma once
// CompanionApplicationRuntime: the companion services the application builds once at launch and keeps
// for its whole run: this run's capture scope, the thread-window binding store, the agent workspace
// provisioner, the activation registry, the host collection and the activation controller, which holds
// the same scope, store, registry and collection. `compose` builds them or says why the companion layer
// cannot run; nothing is started. `shutDown` ends every companion at termination.
//
// The registry and the binding store are actors on the executors given; everything else is used on the
// main thread (the GTK main context), where `compose` and `shutDown` run.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"
#include "app/companion/runtime/companion_application_composition_failure.hpp"
#include "app/companion/runtime/companion_application_shutdown_item.hpp"
#include "foundation/concurrency/clock.hpp"

namespace platform {
class ApplicationLocations;
class InformationDictionary;
}  // namespace platform

namespace wayfern {

class AgentWorkspaceProvisioner;
class CompanionActivationController;
class CompanionActivationRegistry;
class CompanionClosedWindowProofStore;
class CompanionHostCollection;
class CompanionHostComposing;

// The companion panel's placement constants, in points, and how far two frames may differ and still
// count as equal.
inline constexpr double kCompanionPanelContentWidth = 390;
inline constexpr CompanionPanelShadowInsets kCompanionPanelShadowInsets{.top = 16, .right = 24, .bottom = 28, .left = 16};
inline constexpr double kCompanionPanelVisualGap = 0;
inline constexpr double kCompanionMinimumTargetWidth = 320;
inline constexpr double kCompanionSmallTargetWidthThreshold = 600;
inline constexpr double kCompanionPanelMinimumContentHeight = 480;
inline constexpr double kCompanionFrameTolerance = 1.0;

// Builds the host composition over the desktop the hosts share (its observation sources, display
// resolver and window order), with the runtime's placement policy and frame tolerance. Called once.
using CompanionHostCompositionMaking =
    std::function<std::shared_ptr<CompanionHostComposing>(CompanionPlacementPolicy placement, double frameTolerance)>;

struct CompanionApplicationRuntimeInputs {
  // The GTK main context's: where the controller runs and keeps its tasks.
  boost::asio::any_io_executor mainExecutor;
  const platform::InformationDictionary& bundle;
  const platform::ApplicationLocations& fileManager;
  // The registry's strand is made beside this executor's.
  boost::asio::any_io_executor registryExecutor;
  // The binding store blocks for its file reads and writes: a thread no other actor shares.
  boost::asio::any_io_executor bindingStoreExecutor;
  // Told once of a binding file the store refuses.
  MacOSThreadWindowBindingStore::FileProblemReporter reportBindingFileProblem;
  CompanionHostCompositionMaking makeHostComposition;
  // Shared with the agent runtime's liveness check.
  std::shared_ptr<CompanionClosedWindowProofStore> closedWindowProofs;
};

class CompanionApplicationRuntime {
 public:
  // Resolves the storage location and checks the placement constants before anything is built.
  static std::expected<std::shared_ptr<CompanionApplicationRuntime>, CompanionApplicationCompositionFailure> compose(
      CompanionApplicationRuntimeInputs inputs);

  ~CompanionApplicationRuntime();
  CompanionApplicationRuntime(const CompanionApplicationRuntime&) = delete;
  CompanionApplicationRuntime& operator=(const CompanionApplicationRuntime&) = delete;

  const WindowInstanceCaptureScopeID& captureScopeID() const { return captureScopeID_; }
  const std::shared_ptr<MacOSThreadWindowBindingStore>& bindingStore() const { return bindingStore_; }
  const std::shared_ptr<const AgentWorkspaceProvisioner>& workspaceProvisioner() const { return workspaceProvisioner_; }
  const std::shared_ptr<CompanionActivationRegistry>& activationRegistry() const { return activationRegistry_; }
  const std::shared_ptr<CompanionHostCollection>& hostCollection() const { return hostCollection_; }
  const std::shared_ptr<CompanionActivationController>& activationController() const { return activationController_; }

  // Once, at termination: see companion_application_shutdown.hpp. `budget` is the application's
  // termination budget for the wait on running lifecycle operations.
  boost::asio::awaitable<std::vector<CompanionApplicationShutdownItem>> shutDown(foundation::Clock& clock,
                                                                                 foundation::Clock::Duration budget);

 private:
  struct Services {
    WindowInstanceCaptureScopeID captureScopeID;
    std::shared_ptr<MacOSThreadWindowBindingStore> bindingStore;
    std::shared_ptr<const AgentWorkspaceProvisioner> workspaceProvisioner;
    std::shared_ptr<CompanionActivationRegistry> activationRegistry;
    std::shared_ptr<CompanionHostCollection> hostCollection;
    // Held here for the controller, which keeps references.
    std::shared_ptr<CompanionHostComposing> hostComposition;
    std::shared_ptr<CompanionClosedWindowProofStore> closedWindowProofs;
    std::shared_ptr<CompanionActivationController> activationController;
  };
  explicit CompanionApplicationRuntime(Services services);

  const WindowInstanceCaptureScopeID captureScopeID_;
  const std::shared_ptr<MacOSThreadWindowBindingStore> bindingStore_;
  const std::shared_ptr<const AgentWorkspaceProvisioner> workspaceProvisioner_;
  const std::shared_ptr<CompanionActivationRegistry> activationRegistry_;
  const std::shared_ptr<CompanionHostCollection> hostCollection_;
  const std::shared_ptr<CompanionHostComposing> hostComposition_;
  const std::shared_ptr<CompanionClosedWindowProofStore> closedWindowProofs_;
  const std::shared_ptr<CompanionActivationController> activationController_;
};

// The companion layer as the application composed it: the runtime, or why there is none.
struct CompanionApplicationService {
  using available = std::shared_ptr<CompanionApplicationRuntime>;
  using unavailable = CompanionApplicationCompositionFailure;
  std::variant<available, unavailable> value;

  const available* runtime() const { return std::get_if<available>(&value); }
  const unavailable* failure() const { return std::get_if<unavailable>(&value); }
};

}  // namespace wayfern
