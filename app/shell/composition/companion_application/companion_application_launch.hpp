#pragma once
// The companion layer as the application runs it. Like the mascot, it reaches the display and the
// accessibility bus only once the application has launched: `start` opens them on the blocking executor,
// then on the main context builds the sources every companion shares (the observation controller factory,
// the focused-window discovery, the application activations, the primary pointer, the on-screen window
// order and the activation display resolver over it) and composes the companion runtime over them.
// `service()` then holds the runtime, or why there is none; observers hear of it once.
//
// Over the composed runtime it then builds the request factory and the successor coordinator, whose
// handler it installs in the successor tool's relay (holding the coordinator weakly). The liveness check
// the relay hands that handler exists from the start: it reads the closed-window proofs at once, and the
// owner's accessibility tree once the desktop is open (before, the tree cannot be read).
//
// `shutDown`, at termination and before the agent runtime stops, ends every open companion.
//
// GTK main context only.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/runtime/companion_application_runtime.hpp"
#include "app/shell/composition/mascot_presentation/accessible_desktop_opening.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/application_locations.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern {

class AXWindowObservationSource;
class CompanionActivationRequestFactory;
class HomeCompanionOpenController;
struct CompanionEntryServices;
class CompanionSuccessorAttachmentRelay;
class CompanionBrowserConnectionPreparing;
class ComputerTargetWindowLivenessExecuting;

// How long termination waits for companion activations, closes and termination requests still running.
inline constexpr std::chrono::seconds kCompanionShutdownDrainBudget{3};

class CompanionApplicationLaunch final : public std::enable_shared_from_this<CompanionApplicationLaunch> {
 public:
  struct Options {
    boost::asio::any_io_executor mainExecutor;  // the GTK main context's
    platform::X11DesktopOptions desktop;        // an empty display name: no companions
    std::string sessionBusAddress;              // empty: this session's
    platform::InformationDictionary bundle;
    platform::ApplicationLocations fileManager;
    // Where the closed-window proof store keeps its strand.
    boost::asio::any_io_executor actorExecutor;
    // Where the settings presentation model is read (the panel shows its appearance).
    boost::asio::any_io_executor settingsExecutor;
    // Where the hosts register their Chrome sources for the browser connection; none: nothing is prepared.
    std::shared_ptr<CompanionBrowserConnectionPreparing> browserConnectionPreparation = nullptr;
    // The request factory over the composed runtime, with the application's pages, history and models.
    using RequestFactoryMaking =
        std::function<std::shared_ptr<CompanionActivationRequestFactory>(const CompanionApplicationRuntime&)>;
    RequestFactoryMaking makeRequestFactory;
    std::function<void(const std::string&)> log;
    foundation::Clock* clock = nullptr;                // outlives this object
    foundation::BlockingExecutor* blocking = nullptr;  // outlives this object
  };

  static std::shared_ptr<CompanionApplicationLaunch> create(Options options);
  ~CompanionApplicationLaunch();
  CompanionApplicationLaunch(const CompanionApplicationLaunch&) = delete;
  CompanionApplicationLaunch& operator=(const CompanionApplicationLaunch&) = delete;

  // Once; returns at once.
  void start();
  // None until the start has composed, or found it could not.
  const std::optional<CompanionApplicationService>& service() const { return service_; }
  // Why the desktop could not be opened, when it could not; the service then stays none.
  const std::optional<std::string>& desktopUnavailableReason() const { return desktopUnavailable_; }
  // What the companions saw close, for the run: made with the launch, before the agent runtime, whose
  // liveness check reads it too.
  const std::shared_ptr<CompanionClosedWindowProofStore>& closedWindowProofs() const { return liveness_.proofs; }
  // For the agent runtime's successor tool; made with the launch and shared, it outlives the launch.
  const std::shared_ptr<ComputerTargetWindowLivenessExecuting>& targetWindowLiveness() const {
    return liveness_.executor;
  }
  // None until the runtime is composed.
  const std::shared_ptr<CompanionActivationRequestFactory>& requestFactory() const { return onRuntime_.requestFactory; }
  // What the entry points open companions with, and the home window's open controller over the window
  // selector; none until the runtime is composed.
  const std::shared_ptr<const CompanionEntryServices>& entryServices() const { return onRuntime_.entryServices; }
  // The desktop the companions were composed on, and its accessibility client; none before it is open.
  std::shared_ptr<platform::X11Desktop> desktop() const;
  std::shared_ptr<platform::AccessibilityClient> accessibility() const;
  // The window observations' accessibility source, which retains what companions observed; none before
  // the observation factory exists.
  std::shared_ptr<AXWindowObservationSource> observationSource() const;
  const std::shared_ptr<HomeCompanionOpenController>& homeOpenController() const { return onRuntime_.homeOpen; }
  // Where the successor tool asks for a companion on a successor window; the coordinator's handler is
  // installed there once the runtime is composed (now, if it is).
  void attachSuccessorRelay(std::shared_ptr<CompanionSuccessorAttachmentRelay> relay);
  // Called once, on the main context, when `service()` is set.
  void whenComposed(std::function<void(const CompanionApplicationService&)> observer);

  // Every companion closed, each shutdown item logged; nothing to do without a runtime. Once.
  boost::asio::awaitable<std::vector<CompanionApplicationShutdownItem>> shutDown();

  struct ConstructionToken {};
  CompanionApplicationLaunch(ConstructionToken, Options options);

 private:
  struct Desktop;
  class Successor;
  class DesktopPresence;
  class OwnedLiveness;
  struct EntryDesktop;

  static boost::asio::awaitable<void> open(std::weak_ptr<CompanionApplicationLaunch> weak, Options options);
  void compose(AccessibleDesktop opened);
  void setService(CompanionApplicationService service);
  // The request factory and the successor coordinator over the runtime.
  void buildOnRuntime(const std::shared_ptr<CompanionApplicationRuntime>& runtime);
  void installSuccessorHandler();
  // The entry points' services and the home window's open controller over the runtime.
  void buildEntryPoints(const CompanionApplicationRuntime& runtime);

  Options options_;
  // The binding store blocks on its file: a thread of its own, which outlives the store.
  boost::asio::thread_pool bindingStoreThread_{1};
  struct Liveness {
    std::shared_ptr<CompanionClosedWindowProofStore> proofs;
    std::shared_ptr<DesktopPresence> presence;  // reads over `desktop_` once it is open
    std::shared_ptr<ComputerTargetWindowLivenessExecuting> executor;
  };
  Liveness liveness_;
  std::unique_ptr<Desktop> desktop_;  // goes after the runtime, whose hosts read it
  std::optional<CompanionApplicationService> service_;
  struct BuiltOnRuntime {
    std::shared_ptr<CompanionActivationRequestFactory> requestFactory;
    std::shared_ptr<Successor> successor;  // its coordinator is what the relay's handler holds weakly
    std::shared_ptr<CompanionSuccessorAttachmentRelay> successorRelay;
    std::unique_ptr<EntryDesktop> entryDesktop;  // what the entry points read the desktop through
    std::shared_ptr<const CompanionEntryServices> entryServices;
    std::shared_ptr<HomeCompanionOpenController> homeOpen;
  };
  BuiltOnRuntime onRuntime_;
  std::optional<std::string> desktopUnavailable_;
  std::vector<std::function<void(const CompanionApplicationService&)>> observers_;
  bool startRequested_ = false;
  bool shutDownRequested_ = false;
};

}  // namespace wayfern
