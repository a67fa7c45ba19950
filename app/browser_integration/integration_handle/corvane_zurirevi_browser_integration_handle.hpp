#pragma once
// The main-thread, observable front of the browser extension integration. It holds the integration
// service composed at start-up, or the reason none could be, lets one operation at a time run against it
// and publishes the outcome in four observed members: phase, snapshot, operation and failure code.
//
// Two kinds of operation share one slot. Interactive ones (refresh, register, re-register: the settings
// page) are dropped when the slot is held or anyone waits for it. Queued ones (refreshSnapshot,
// prepareConnection: setup, the companion relay, the start-up refresh) wait their turn first in, first
// out, looking every 50 ms, and honour their task's cancellation and their wait hook meanwhile. Every
// member is read and written on the main thread, where every operation runs.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"
#include "app/browser_integration/integration_service/macos_corvane_zurirevi_browser_integration_service.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/shared_values/corvane_service_environment.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/text/uuid.hpp"

namespace foundation {
class Clock;
}
namespace platform {
class ApplicationLocations;
}

namespace wayfern {

class ExecutableIdentityCheck;

// Fixed when the handle is made: the composed service, or why composition failed (always a
// `compositionUnavailable` with its evidence).
struct CorvaneZurireviBrowserIntegrationAccess {
  std::variant<std::shared_ptr<CorvaneZurireviBrowserIntegrationServicing>, CorvaneZurireviBrowserIntegrationFailure>
      value;

  static CorvaneZurireviBrowserIntegrationAccess available(
      std::shared_ptr<CorvaneZurireviBrowserIntegrationServicing> service) {
    return {std::move(service)};
  }
  static CorvaneZurireviBrowserIntegrationAccess unavailable(std::string evidence) {
    return {CorvaneZurireviBrowserIntegrationFailure::compositionUnavailable(std::move(evidence))};
  }
};

// Awaited while a queued operation waits and before it registers; a failure ends the operation and
// reaches its caller unchanged.
using BrowserIntegrationWaitHook =
    std::function<boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>>()>;

// Why a queued operation gave no snapshot: the integration's failure or the wait hook's own.
using BrowserIntegrationQueuedFailure =
    std::variant<CorvaneZurireviBrowserIntegrationFailure, ConversationBrowserConnectionSetupFailure>;
using BrowserIntegrationQueuedResult =
    std::expected<CorvaneZurireviBrowserIntegrationSnapshot, BrowserIntegrationQueuedFailure>;

// Per distribution ("google-chrome-stable", "chrome-for-testing") what the start-up refresh found or did,
// and "startup" with what ended it early.
using BrowserIntegrationStartupReport = std::map<std::string, std::string>;

class CorvaneZurireviBrowserIntegrationHandle {
 public:
  using Phase = CorvaneZurireviBrowserIntegrationPhase;
  using Operation = CorvaneZurireviBrowserIntegrationOperation;
  using Snapshot = CorvaneZurireviBrowserIntegrationSnapshot;
  using Failure = CorvaneZurireviBrowserIntegrationFailure;
  using Distribution = CorvaneZurireviChromeDistribution;

  // How long a queued operation sleeps between two looks at the slot.
  static constexpr auto kOperationPollInterval = std::chrono::milliseconds(50);

  // What the live composition is built from: the application package (its Contents/Helpers holds the
  // native host and the browser program provider), the user's places and the check of our executables.
  struct LiveInputs {
    std::filesystem::path applicationPackage;
    const platform::ApplicationLocations* locations = nullptr;
    std::shared_ptr<const ExecutableIdentityCheck> identityCheck;
    // The signing team the running native hosts must belong to.
    std::string teamIdentifier;
    CorvaneZurireviExtensionIdentifiers extensionIdentifiers = CorvaneZurireviExtensionIdentifiers::ofBuild();
  };

  // `clock` outlives the handle; `recordFailure` is error telemetry's non-fatal recorder.
  CorvaneZurireviBrowserIntegrationHandle(CorvaneZurireviBrowserIntegrationAccess access, foundation::Clock& clock,
                                          OperationFailureRecorder recordFailure = nonFatalErrorRecorder());
  CorvaneZurireviBrowserIntegrationHandle(const CorvaneZurireviBrowserIntegrationHandle&) = delete;
  CorvaneZurireviBrowserIntegrationHandle& operator=(const CorvaneZurireviBrowserIntegrationHandle&) = delete;

  // The whole integration over the user's places; never fails: without a service environment, without
  // the user's data or cache home, or with an invalid manifest or store the handle is unavailable.
  static std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> makeLive(
      std::optional<CorvaneServiceEnvironment> environment, const LiveInputs& inputs, foundation::Clock& clock);

  // ---- Observed members ----
  Phase phase() const { return phase_; }
  const std::optional<Snapshot>& snapshot() const { return snapshot_; }
  const std::optional<Operation>& operation() const { return operation_; }
  const std::optional<std::string>& failureCode() const { return failureCode_; }
  // Called after each change of an observed member; an equal value tells nobody.
  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  const CorvaneZurireviBrowserIntegrationAccess& access() const { return access_; }
  const std::vector<foundation::Uuid>& operationWaiters() const { return operationWaiters_; }

  // ---- Interactive operations: dropped while the slot is held or anyone waits ----
  boost::asio::awaitable<void> refresh();
  // `register` (a keyword here).
  boost::asio::awaitable<void> registerDistribution(Distribution distribution);
  boost::asio::awaitable<void> reregister(Distribution distribution);

  // ---- Queued operations ----
  boost::asio::awaitable<BrowserIntegrationQueuedResult> refreshSnapshot(BrowserIntegrationWaitHook waitHook = {});
  // The distribution's manifest registered (installed or updated when absent or outdated) with a verified host.
  boost::asio::awaitable<BrowserIntegrationQueuedResult> prepareConnection(Distribution distribution,
                                                                           BrowserIntegrationWaitHook waitHook = {});
  // refreshSnapshot without a hook, every failure an integration failure.
  boost::asio::awaitable<std::expected<Snapshot, Failure>> startupSnapshot();
  // Once per start of the agent runtime: the snapshot, then every outdated registration brought up to
  // date. Never fails: failures and cancellation are written into the report.
  boost::asio::awaitable<BrowserIntegrationStartupReport> performStartupRefresh();

 private:
  using ServiceResult = BrowserIntegrationResult;
  using Body = std::function<boost::asio::awaitable<ServiceResult>(CorvaneZurireviBrowserIntegrationServicing&)>;

  CorvaneZurireviBrowserIntegrationServicing* service() const;
  const Failure* compositionFailure() const;
  boost::asio::awaitable<void> runInteractive(Operation operation, Body body);
  boost::asio::awaitable<void> apply(CorvaneZurireviBrowserIntegrationServicing& service, const Body& body);
  boost::asio::awaitable<std::optional<BrowserIntegrationQueuedFailure>> waitForOperationTurn(
      Operation operation, const BrowserIntegrationWaitHook& waitHook);
  boost::asio::awaitable<std::optional<BrowserIntegrationQueuedFailure>> passWaitHook(
      const BrowserIntegrationWaitHook& waitHook);
  boost::asio::awaitable<BrowserIntegrationQueuedResult> prepareClaimed(
      CorvaneZurireviBrowserIntegrationServicing& service, Distribution distribution,
      const BrowserIntegrationWaitHook& waitHook);
  void recordSuccess(Snapshot snapshot);
  void recordOperationFailure(const Failure& failure);
  void markUnavailable();
  // `ready` with a snapshot, `idle` without; no failure code.
  void settleWithoutFailure();

  void setPhase(Phase phase) { observers_.assign(phase_, phase); }
  void setSnapshot(std::optional<Snapshot> snapshot) { observers_.assign(snapshot_, std::move(snapshot)); }
  void setOperation(std::optional<Operation> operation) { observers_.assign(operation_, std::move(operation)); }
  void setFailureCode(std::optional<std::string> code) { observers_.assign(failureCode_, std::move(code)); }

  Phase phase_;
  std::optional<Snapshot> snapshot_;
  std::optional<Operation> operation_;
  std::optional<std::string> failureCode_;
  const CorvaneZurireviBrowserIntegrationAccess access_;
  std::vector<foundation::Uuid> operationWaiters_;
  foundation::ObserverList observers_;
  foundation::Clock& clock_;
  const OperationFailureRecorder recordFailure_;
};

// A readable rendering of a failure: its case and payload, such as
// "compositionUnavailable(corvaneZurireviNativeHostUnavailable)".
std::string describeBrowserIntegrationFailure(const CorvaneZurireviBrowserIntegrationFailure& failure);
std::string describeBrowserIntegrationQueuedFailure(const BrowserIntegrationQueuedFailure& failure);

// Error telemetry's view of an integration failure (found by argument-dependent lookup).
std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const CorvaneZurireviBrowserIntegrationFailure& failure);
bool isExpectedOperationOutcome(const CorvaneZurireviBrowserIntegrationFailure& failure);
ReportableError reportableError(const CorvaneZurireviBrowserIntegrationFailure& failure);

}  // namespace wayfern
