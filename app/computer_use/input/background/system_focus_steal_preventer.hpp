#pragma once
// MacOSComputerSystemFocusStealPreventer: keeps the application in front while another one is given
// synthetic focus in the background. For each protected process it watches the session's focus stream
// through one filter: a focus change to the protected process within 1 s of a synthetic action on it
// is dropped where the stream can drop, and key focus it took is given back at once (on X11 by
// activating again the window that held it). A person's press during a lease, or the protected process
// in front when the lease ends, fails the lease's end. The filter is installed while any process is
// protected or a begin is under way.
//
// An actor: its state lives on its strand; the frontmost application, the filter's installation and
// its state are read on the blocking executor, as they wait for the desktop.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/computer_use/input/background/focus_steal_filter.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/focus_event_stream.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

struct MacOSComputerSystemFocusStealPreventionLease {
  foundation::Uuid id;
  std::int32_t processID = 0;
  // The process was in front when the lease began: such a lease protects nothing.
  bool wasAlreadyFrontmost = false;
  std::uint64_t externalInputSequenceAtStart = 0;
  friend bool operator==(const MacOSComputerSystemFocusStealPreventionLease&,
                         const MacOSComputerSystemFocusStealPreventionLease&) = default;
};

// What the preventer works with; all but the executor must outlive it and its filter.
struct MacOSComputerFocusStealPreventerParts {
  boost::asio::any_io_executor executor;
  foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  platform::WorkspaceEvents& workspace;
  platform::FocusEventStream& stream;
  MacOSComputerApplicationActivationSettler settler;
};

class MacOSComputerSystemFocusStealPreventer : public foundation::Actor {
 public:
  using Lease = MacOSComputerSystemFocusStealPreventionLease;
  using Failure = ComputerScrollWindowRoutingFailure;

  explicit MacOSComputerSystemFocusStealPreventer(MacOSComputerFocusStealPreventerParts parts);
  ~MacOSComputerSystemFocusStealPreventer();

  // `inputCancelled` (nothing submitted) when the caller is cancelled, `focusStealPreventionUnavailable`
  // when the focus cannot be given back or the filter cannot be installed.
  boost::asio::awaitable<std::expected<Lease, Failure>> beginPrevention(std::int32_t processID);
  // Starts the lease's 1 s protection window anew.
  boost::asio::awaitable<std::expected<void, Failure>> noteSyntheticAction(Lease lease);
  // Waits out 1.05 s after the last synthetic action, then checks that no person pressed anything and
  // that the protected process is not in front.
  boost::asio::awaitable<std::expected<void, Failure>> endPrevention(Lease lease);

  // A copy of the filter's state, for diagnostics.
  MacOSComputerFocusStealFilterSnapshot snapshot() const;

 private:
  using Installation = std::expected<platform::FocusFilterToken, platform::FocusFilterInstallFailure>;

  boost::asio::awaitable<std::expected<Lease, Failure>> begin(std::int32_t processID);
  boost::asio::awaitable<std::optional<std::int32_t>> frontmostProcess();
  boost::asio::awaitable<bool> ensureInstalled();
  boost::asio::awaitable<void> uninstallIfIdle();
  boost::asio::awaitable<void> removeFilter(platform::FocusFilterToken token);
  FocusStealUptime now() const;

  MacOSComputerFocusStealPreventerParts parts_;
  std::shared_ptr<MacOSComputerFocusStealFilterState> filterState_ = std::make_shared<MacOSComputerFocusStealFilterState>();
  // Strand only, below.
  std::optional<platform::FocusFilterToken> installation_;
  std::shared_ptr<foundation::SharedOutcome<Installation>> installationTask_;
  int pendingBegins_ = 0;
  std::map<foundation::Uuid, Lease> leases_;
};

}  // namespace wayfern
