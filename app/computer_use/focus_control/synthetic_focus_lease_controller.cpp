#include "app/computer_use/focus_control/synthetic_focus_lease_controller.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"

#include "app/computer_use/request_model/current_program_id.hpp"

namespace wayfern {
namespace {

using FailureCase = ComputerScrollWindowRoutingFailure::Case;
using Failure = ComputerScrollWindowRoutingFailure;

// The top-left y of the main display's bottom edge: the focus click goes one point below it.
double mainDisplayMaxY(platform::DisplayScreens& screens) {
  const auto all = screens.screens();
  for (const auto& screen : all) {
    if (screen.frame.x == 0 && screen.frame.y == 0) return screen.frame.height;
  }
  return all.empty() ? 0 : all.front().frame.height;
}

boost::asio::awaitable<bool> callerCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return foundation::isCancelled(state);
}

// A settle cut short by the caller's cancellation ends early; the lease's steps go on.
boost::asio::awaitable<void> settleFor(foundation::Clock& clock, foundation::Clock::Duration duration) {
  try {
    co_await clock.sleepFor(duration);
  } catch (const boost::system::system_error&) {
  }
}

// Ends the exclusive section however the body leaves it.
class SettlingSection {
 public:
  explicit SettlingSection(std::shared_ptr<foundation::SharedOutcome<bool>>& slot)
      : slot_(slot), outcome_(std::make_shared<foundation::SharedOutcome<bool>>()) {
    slot_ = outcome_;
  }
  ~SettlingSection() {
    if (slot_ == outcome_) slot_.reset();
    outcome_->resolve(true);
  }
  SettlingSection(const SettlingSection&) = delete;
  SettlingSection& operator=(const SettlingSection&) = delete;

 private:
  std::shared_ptr<foundation::SharedOutcome<bool>>& slot_;
  std::shared_ptr<foundation::SharedOutcome<bool>> outcome_;
};

}  // namespace

MacOSComputerSyntheticFocusLeaseController::MacOSComputerSyntheticFocusLeaseController(
    MacOSComputerSyntheticFocusControllerParts parts)
    : Actor(parts.executor),
      parts_(std::move(parts)),
      focusStealPreventer_({parts_.executor, parts_.clock, parts_.blocking, parts_.workspace, parts_.focusStream,
                            MacOSComputerApplicationActivationSettler{parts_.activation}}) {}

MacOSComputerSyntheticFocusLeaseController::~MacOSComputerSyntheticFocusLeaseController() {
  if (activationObservation_) parts_.workspace.removeObserver(*activationObservation_);
}

boost::asio::awaitable<void> MacOSComputerSyntheticFocusLeaseController::afterSettling() {
  requireOwnStrand();
  while (settling_) {
    const auto section = settling_;
    co_await section->wait();
  }
}

boost::asio::awaitable<std::expected<MacOSComputerProcessInstanceIdentity, ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::identityOf(std::int32_t processID) {
  auto reading = parts_.blocking.run([resolve = parts_.identities, processID] { return resolve(processID); });
  co_return co_await std::move(reading);
}

void MacOSComputerSyntheticFocusLeaseController::startActivationObservation() {
  requireOwnStrand();
  if (activationObservation_) return;
  // The observer reaches the states only while the controller keeps them.
  std::weak_ptr<States> states = statesByProcessID_;
  activationObservation_ = parts_.workspace.addObserver(
      platform::workspace_notification::didActivateApplication,
      [states, strand = strand()](const platform::WorkspaceNotification& notification) {
        if (!notification.applicationProcessID) return;
        boost::asio::post(strand, [states, activated = *notification.applicationProcessID] {
          const auto kept = states.lock();
          if (!kept) return;
          for (auto& [process, state] : *kept) state = afterApplicationActivation(state, activated);
        });
      });
}

boost::asio::awaitable<std::expected<MacOSComputerSyntheticBackgroundFocusLease, ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::leaseForProcess(std::int32_t processID, std::uint32_t windowID,
                                                            bool includeFocusClick, platform::DesktopRect windowFrame) {
  return onStrand([this, processID, windowID, includeFocusClick,
                   windowFrame]() -> boost::asio::awaitable<std::expected<Lease, Failure>> {
    // A lease made for a caller that was cancelled meanwhile is given back, never left in the ledger:
    // the awaits run to their ends, and cancellation is looked at once the lease is made.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    co_await afterSettling();
    auto made = co_await lease(processID, windowID, includeFocusClick, windowFrame);
    if (!made || !co_await callerCancelled()) co_return made;
    if (!co_await currentProgramID.current()) co_await releaseLeaseNow(*made);
    co_return std::unexpected(Failure::inputCancelledAfter(true));
  });
}

boost::asio::awaitable<std::expected<MacOSComputerSyntheticBackgroundFocusLease, ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::lease(std::int32_t processID, std::uint32_t windowID,
                                                  bool includeFocusClick, platform::DesktopRect windowFrame) {
  const auto program = co_await currentProgramID.current();
  const auto programHolds = [&] {
    const auto leases = program ? programLeases_.find(*program) : programLeases_.end();
    return leases != programLeases_.end() && leases->second.contains(processID);
  };
  if (programHolds()) {
    {
      const auto identity = co_await identityOf(processID);
      if (!identity) co_return std::unexpected(identity.error());
      const auto state = statesByProcessID_->find(processID);
      if (state == statesByProcessID_->end() || state->second.processIdentity != *identity) {
        co_return std::unexpected(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
      }
      // The map may have changed while the identity was read.
      if (!programHolds()) co_return co_await freshLease(processID, windowID, includeFocusClick, windowFrame);
      auto& current = programLeases_[*program];
      const auto stored = current.find(processID);
      if (stored->second.windowID == windowID) co_return stored->second;
      const auto previous = stored->second;
      current.erase(stored);
      if (auto released = co_await releaseLeaseNow(previous); !released) co_return std::unexpected(released.error());
    }
  }
  co_return co_await freshLease(processID, windowID, includeFocusClick, windowFrame);
}

boost::asio::awaitable<std::expected<MacOSComputerSyntheticBackgroundFocusLease, ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::freshLease(std::int32_t processID, std::uint32_t windowID,
                                                       bool includeFocusClick, platform::DesktopRect windowFrame) {
  startActivationObservation();
  const auto leaseID = foundation::Uuid::random();
  const MacOSComputerSyntheticFocusScope scope{processID, windowID};
  if (const auto holder = leaseLedger_.acquire(leaseID, scope)) {
    auto busy = Failure::of(FailureCase::syntheticFocusScopeBusy);
    busy.activeWindowID = holder->windowID;
    co_return std::unexpected(busy);
  }
  const auto giveBack = [&](Failure failure) -> std::expected<Lease, Failure> {
    leaseLedger_.release(leaseID, scope);
    return std::unexpected(std::move(failure));
  };

  const auto identity = co_await identityOf(processID);
  if (!identity) co_return giveBack(identity.error());
  auto frontmostReading =
      parts_.blocking.run([&workspace = parts_.workspace] { return workspace.frontmostApplicationProcessID(); });
  const auto frontmost = co_await std::move(frontmostReading);
  const auto stored = statesByProcessID_->find(processID);
  const auto evaluated = evaluatedFocusState(
      stored != statesByProcessID_->end() ? std::optional(stored->second) : std::nullopt, *identity, frontmost);
  const bool eventsNeeded = evaluated.needsSyntheticFocus();

  struct FocusClick {
    platform::DesktopPoint screen;
    platform::DesktopPoint windowLocal;
  };
  std::optional<FocusClick> focusClick;
  if (eventsNeeded && includeFocusClick) {
    auto reading = parts_.blocking.run([&posting = parts_.posting, &screens = parts_.screens, windowID] {
      return posting.windowAddressedEventsAvailable(windowID) ? std::optional(mainDisplayMaxY(screens)) : std::nullopt;
    });
    const auto maxY = co_await std::move(reading);
    // Window-addressed clicks are the bridge's; a window that takes none gives it nothing to post through.
    if (!maxY) co_return giveBack(Failure::of(FailureCase::frameworkUnavailable));
    focusClick = FocusClick{{-1, *maxY + 1}, {-1 - windowFrame.x, *maxY + 1 - windowFrame.y}};
  }

  auto prevention = co_await focusStealPreventer_.beginPrevention(processID);
  if (!prevention) co_return giveBack(prevention.error());

  if (eventsNeeded) {
    if (auto noted = co_await focusStealPreventer_.noteSyntheticAction(*prevention); !noted) {
      co_return giveBack(noted.error());
    }
    co_await afterSettling();
    const SettlingSection section(settling_);
    auto posting = parts_.blocking.run(
        [&posting = parts_.posting, processID, windowID] { posting.postApplicationActivation(processID, windowID); });
    co_await std::move(posting);
    if (focusClick) {
      co_await settleFor(parts_.clock, kFocusClickDelay);
      auto clicking = parts_.blocking.run([&posting = parts_.posting, processID, windowID, click = *focusClick] {
        posting.postFocusClick(processID, windowID, click.screen, click.windowLocal);
      });
      co_await std::move(clicking);
    }
    (*statesByProcessID_)[processID] = {*identity, true, true, evaluated.applicationIsActive};
    co_await settleFor(parts_.clock, kSettleAfterSyntheticFocus);
  } else {
    (*statesByProcessID_)[processID] = evaluated;
  }

  Lease made{leaseID, processID, windowID, *prevention};
  if (const auto program = co_await currentProgramID.current()) programLeases_[*program][processID] = made;
  co_return made;
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::validateLease(Lease lease) {
  return onStrand([this, lease]() -> boost::asio::awaitable<std::expected<void, Failure>> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    co_await afterSettling();
    if (!leaseLedger_.isCurrent(lease.id, {lease.processID, lease.windowID})) {
      co_return std::unexpected(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
    }
    if (lease.focusStealPreventionLease) co_return co_await focusStealPreventer_.noteSyntheticAction(*lease.focusStealPreventionLease);
    co_return std::expected<void, Failure>{};
  });
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::releaseLease(Lease lease) {
  return onStrand([this, lease]() -> boost::asio::awaitable<std::expected<void, Failure>> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    co_await afterSettling();
    if (const auto program = co_await currentProgramID.current()) {
      const auto leases = programLeases_.find(*program);
      if (leases != programLeases_.end()) {
        const auto held = leases->second.find(lease.processID);
        // The program keeps it until it ends.
        if (held != leases->second.end() && held->second == lease) co_return std::expected<void, Failure>{};
      }
    }
    co_return co_await releaseLeaseNow(lease);
  });
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::releaseLeaseNow(Lease lease) {
  requireOwnStrand();
  const MacOSComputerSyntheticFocusScope scope{lease.processID, lease.windowID};
  if (!leaseLedger_.isCurrent(lease.id, scope)) co_return std::unexpected(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
  std::expected<void, Failure> ended;
  if (lease.focusStealPreventionLease) ended = co_await focusStealPreventer_.endPrevention(*lease.focusStealPreventionLease);
  if (!leaseLedger_.release(lease.id, scope)) co_return std::unexpected(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
  co_return ended;
}

boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>>
MacOSComputerSyntheticFocusLeaseController::endProgram(foundation::Uuid programID) {
  return onStrand([this, programID]() -> boost::asio::awaitable<std::vector<Failure>> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    co_await afterSettling();
    std::map<std::int32_t, Lease> leases;
    if (const auto found = programLeases_.find(programID); found != programLeases_.end()) {
      leases = std::move(found->second);
      programLeases_.erase(found);
    }
    std::vector<Failure> warnings;
    for (const auto& [process, lease] : leases) {
      const MacOSComputerSyntheticFocusScope scope{lease.processID, lease.windowID};
      if (!leaseLedger_.isCurrent(lease.id, scope)) {
        warnings.push_back(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
        continue;
      }
      std::expected<void, Failure> ended;
      if (lease.focusStealPreventionLease) ended = co_await focusStealPreventer_.endPrevention(*lease.focusStealPreventionLease);
      if (!leaseLedger_.release(lease.id, scope)) {
        warnings.push_back(Failure::of(FailureCase::syntheticFocusLeaseInvalid));
      } else if (!ended) {
        warnings.push_back(ended.error());
      }
    }
    co_return warnings;
  });
}

boost::asio::awaitable<std::optional<MacOSComputerSyntheticAppFocusState>>
MacOSComputerSyntheticFocusLeaseController::focusState(std::int32_t processID) {
  return onStrand([this, processID]() -> boost::asio::awaitable<std::optional<MacOSComputerSyntheticAppFocusState>> {
    const auto found = statesByProcessID_->find(processID);
    co_return found != statesByProcessID_->end() ? std::optional(found->second) : std::nullopt;
  });
}

}  // namespace wayfern
