#pragma once
// MacOSComputerSyntheticFocusLeaseController: background focus leases over synthetic focus events. A
// lease takes the process's entry in the ledger, arms the focus-steal preventer for it, and, unless the
// process already believes it is active and focused (or really is in front), posts it the activation
// pair (and, when asked, a focus click outside every display), then lets it settle for 24 ms. What
// synthetic focus made each process believe is kept, and rewritten by every real activation.
//
// An actor. The posting and settling section is exclusive: other calls on the controller wait until
// it ends. Desktop reads, identity reads and postings run on the blocking executor.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/computer_use/focus_control/synthetic_app_focus_state.hpp"
#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"
#include "app/computer_use/focus_control/synthetic_focus_lease_ledger.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "platform/desktop/display_screens.hpp"
#include "platform/desktop/synthetic_focus_posting.hpp"

namespace wayfern {

using MacOSComputerProcessIdentityResolution =
    std::function<std::expected<MacOSComputerProcessInstanceIdentity, ComputerScrollWindowRoutingFailure>(std::int32_t)>;

// All but the executor must outlive the controller.
struct MacOSComputerSyntheticFocusControllerParts {
  boost::asio::any_io_executor executor;
  foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  platform::WorkspaceEvents& workspace;
  platform::DisplayScreens& screens;
  platform::SyntheticFocusPosting& posting;
  platform::FocusEventStream& focusStream;
  // Gives stolen key focus back; none: the preventer is unavailable, and so is every lease of a process
  // in the background.
  platform::WindowActivation* activation = nullptr;
  MacOSComputerProcessIdentityResolution identities = &MacOSComputerProcessInstanceIdentityResolver::identity;
};

class MacOSComputerSyntheticFocusLeaseController final : public MacOSComputerSyntheticBackgroundFocusController,
                                                         public foundation::Actor {
 public:
  static constexpr auto kSettleAfterSyntheticFocus = std::chrono::milliseconds(24);
  static constexpr auto kFocusClickDelay = std::chrono::microseconds(1250);

  explicit MacOSComputerSyntheticFocusLeaseController(MacOSComputerSyntheticFocusControllerParts parts);
  ~MacOSComputerSyntheticFocusLeaseController() override;

  boost::asio::awaitable<std::expected<Lease, Failure>> leaseForProcess(std::int32_t processID, std::uint32_t windowID,
                                                                        bool includeFocusClick,
                                                                        platform::DesktopRect windowFrame) override;
  boost::asio::awaitable<std::expected<void, Failure>> validateLease(Lease lease) override;
  boost::asio::awaitable<std::expected<void, Failure>> releaseLease(Lease lease) override;
  boost::asio::awaitable<std::vector<Failure>> endProgram(foundation::Uuid programID) override;

  // What the controller keeps of a process's focus, for diagnostics.
  boost::asio::awaitable<std::optional<MacOSComputerSyntheticAppFocusState>> focusState(std::int32_t processID);

 private:
  using States = std::map<std::int32_t, MacOSComputerSyntheticAppFocusState>;

  boost::asio::awaitable<std::expected<Lease, Failure>> lease(std::int32_t processID, std::uint32_t windowID,
                                                              bool includeFocusClick, platform::DesktopRect windowFrame);
  boost::asio::awaitable<std::expected<Lease, Failure>> freshLease(std::int32_t processID, std::uint32_t windowID,
                                                                   bool includeFocusClick,
                                                                   platform::DesktopRect windowFrame);
  boost::asio::awaitable<std::expected<void, Failure>> releaseLeaseNow(Lease lease);
  boost::asio::awaitable<std::expected<MacOSComputerProcessInstanceIdentity, Failure>> identityOf(std::int32_t processID);
  // Waits while another call posts and settles.
  boost::asio::awaitable<void> afterSettling();
  void startActivationObservation();

  MacOSComputerSyntheticFocusControllerParts parts_;
  MacOSComputerSystemFocusStealPreventer focusStealPreventer_;
  // Strand only, below; the states are shared with the activation observer's posts.
  MacOSComputerSyntheticFocusLeaseLedger leaseLedger_;
  std::shared_ptr<States> statesByProcessID_ = std::make_shared<States>();
  std::optional<platform::WorkspaceObserverToken> activationObservation_;
  std::map<foundation::Uuid, std::map<std::int32_t, Lease>> programLeases_;
  std::shared_ptr<foundation::SharedOutcome<bool>> settling_;
};

}  // namespace wayfern
