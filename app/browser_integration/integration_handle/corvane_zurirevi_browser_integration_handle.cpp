#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"

#include <algorithm>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

namespace {

using Failure = CorvaneZurireviBrowserIntegrationFailure;
using ManifestStatus = CorvaneZurireviBrowserManifestStatus;

constexpr std::string_view kFeature = "browser_integration";
constexpr std::string_view kNativeHostUnavailableEvidence = "corvaneZurireviNativeHostUnavailable";

bool nativeHostUnavailable(const CorvaneZurireviBrowserIntegrationSnapshot& snapshot) {
  return std::holds_alternative<CorvaneZurireviNativeHostStatus::Unavailable>(snapshot.nativeHostStatus.value);
}

Failure nativeHostUnavailableFailure() {
  return Failure::compositionUnavailable(std::string(kNativeHostUnavailableEvidence));
}

}  // namespace

CorvaneZurireviBrowserIntegrationHandle::CorvaneZurireviBrowserIntegrationHandle(
    CorvaneZurireviBrowserIntegrationAccess access, foundation::Clock& clock, OperationFailureRecorder recordFailure)
    : phase_(Phase::idle), access_(std::move(access)), clock_(clock), recordFailure_(std::move(recordFailure)) {
  if (const auto* failure = compositionFailure()) {
    phase_ = Phase::unavailable;
    failureCode_ = failure->code();
  }
}

CorvaneZurireviBrowserIntegrationServicing* CorvaneZurireviBrowserIntegrationHandle::service() const {
  const auto* service = std::get_if<std::shared_ptr<CorvaneZurireviBrowserIntegrationServicing>>(&access_.value);
  return service ? service->get() : nullptr;
}

const Failure* CorvaneZurireviBrowserIntegrationHandle::compositionFailure() const {
  return std::get_if<Failure>(&access_.value);
}

// ---- Interactive operations ----

boost::asio::awaitable<void> CorvaneZurireviBrowserIntegrationHandle::refresh() {
  Operation operation{Operation::Refresh{}};
  Body body = [](CorvaneZurireviBrowserIntegrationServicing& service) -> boost::asio::awaitable<ServiceResult> {
    co_return co_await service.snapshot();
  };
  co_await runInteractive(std::move(operation), std::move(body));
}

boost::asio::awaitable<void> CorvaneZurireviBrowserIntegrationHandle::registerDistribution(Distribution distribution) {
  Operation operation{Operation::Register{distribution}};
  Body body = [distribution](CorvaneZurireviBrowserIntegrationServicing& service) {
    return service.registerDistribution(distribution);
  };
  co_await runInteractive(std::move(operation), std::move(body));
}

boost::asio::awaitable<void> CorvaneZurireviBrowserIntegrationHandle::reregister(Distribution distribution) {
  Operation operation{Operation::Reregister{distribution}};
  Body body = [distribution](CorvaneZurireviBrowserIntegrationServicing& service) {
    return service.reregister(distribution);
  };
  co_await runInteractive(std::move(operation), std::move(body));
}

boost::asio::awaitable<void> CorvaneZurireviBrowserIntegrationHandle::runInteractive(Operation operation, Body body) {
  if (operation_ || !operationWaiters_.empty()) co_return;
  auto* service = this->service();
  if (!service) {
    markUnavailable();
    co_return;
  }
  // The test above and this claim happen in one turn: nothing else can take the slot in between.
  setOperation(std::move(operation));
  co_await apply(*service, body);
}

boost::asio::awaitable<void> CorvaneZurireviBrowserIntegrationHandle::apply(
    CorvaneZurireviBrowserIntegrationServicing& service, const Body& body) {
  ServiceResult result = std::unexpected(Failure::cancelled());
  try {
    result = co_await body(service);
  } catch (const boost::system::system_error&) {
    // The caller's task was cancelled while the service worked: the outcome is unknown, not failed.
  }
  if (result) {
    recordSuccess(std::move(*result));
    co_return;
  }
  reportOperationFailure(result.error(), kFeature, "apply(_:)", recordFailure_);
  setPhase(Phase::failed);
  setFailureCode(result.error().code());
  setOperation(std::nullopt);
}

// ---- Queued operations ----
// Cancellation is read from the task's state itself: once the task is cancelled, awaiting any coroutine
// throws, and a sleep or a service call ended by it throws too (caught where it can happen).

boost::asio::awaitable<std::optional<BrowserIntegrationQueuedFailure>>
CorvaneZurireviBrowserIntegrationHandle::waitForOperationTurn(Operation operation,
                                                              const BrowserIntegrationWaitHook& waitHook) {
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  const auto waiter = foundation::Uuid::random();
  operationWaiters_.push_back(waiter);
  const auto leave = [this, &waiter](BrowserIntegrationQueuedFailure failure) {
    std::erase(operationWaiters_, waiter);
    return std::optional(std::move(failure));
  };
  for (;;) {
    if (foundation::isCancelled(task)) co_return leave(Failure::cancelled());
    if (waitHook) {
      if (auto passed = co_await waitHook(); !passed) co_return leave(passed.error());
    }
    if (foundation::isCancelled(task)) co_return leave(Failure::cancelled());
    if (!operation_ && operationWaiters_.front() == waiter) {
      setOperation(std::move(operation));
      std::erase(operationWaiters_, waiter);
      co_return std::nullopt;
    }
    try {
      co_await clock_.sleepUntilContinuous(clock_.continuousNow() + kOperationPollInterval);
    } catch (const boost::system::system_error&) {
      co_return leave(Failure::cancelled());
    }
  }
}

boost::asio::awaitable<std::optional<BrowserIntegrationQueuedFailure>>
CorvaneZurireviBrowserIntegrationHandle::passWaitHook(const BrowserIntegrationWaitHook& waitHook) {
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(task)) co_return Failure::cancelled();
  if (waitHook) {
    if (auto passed = co_await waitHook(); !passed) co_return passed.error();
  }
  if (foundation::isCancelled(task)) co_return Failure::cancelled();
  co_return std::nullopt;
}

boost::asio::awaitable<BrowserIntegrationQueuedResult> CorvaneZurireviBrowserIntegrationHandle::refreshSnapshot(
    BrowserIntegrationWaitHook waitHook) {
  auto* service = this->service();
  if (!service) co_return std::unexpected(*compositionFailure());
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  Operation operation{Operation::Refresh{}};
  if (auto failure = co_await waitForOperationTurn(std::move(operation), waitHook)) {
    co_return std::unexpected(std::move(*failure));
  }
  std::optional<Snapshot> snapshot;
  if (!foundation::isCancelled(task)) {
    try {
      snapshot = co_await service->snapshot();
    } catch (const boost::system::system_error&) {
    }
  }
  if (!snapshot) {
    recordOperationFailure(Failure::cancelled());
    setOperation(std::nullopt);
    co_return std::unexpected(Failure::cancelled());
  }
  recordSuccess(*snapshot);
  co_return std::move(*snapshot);
}

boost::asio::awaitable<BrowserIntegrationQueuedResult> CorvaneZurireviBrowserIntegrationHandle::prepareConnection(
    Distribution distribution, BrowserIntegrationWaitHook waitHook) {
  auto* service = this->service();
  if (!service) {
    markUnavailable();
    co_return std::unexpected(*compositionFailure());
  }
  Operation operation{Operation::PrepareConnection{distribution}};
  if (auto failure = co_await waitForOperationTurn(std::move(operation), waitHook)) {
    co_return std::unexpected(std::move(*failure));
  }
  BrowserIntegrationQueuedResult result = std::unexpected(Failure::cancelled());
  try {
    result = co_await prepareClaimed(*service, distribution, waitHook);
  } catch (const boost::system::system_error&) {
    // Cancelled while the service worked.
  }
  if (result) {
    recordSuccess(*result);
    co_return result;
  }
  if (const auto* failure = std::get_if<Failure>(&result.error())) {
    recordOperationFailure(*failure);
  } else {
    settleWithoutFailure();
  }
  setOperation(std::nullopt);
  co_return result;
}

boost::asio::awaitable<BrowserIntegrationQueuedResult> CorvaneZurireviBrowserIntegrationHandle::prepareClaimed(
    CorvaneZurireviBrowserIntegrationServicing& service, Distribution distribution,
    const BrowserIntegrationWaitHook& waitHook) {
  const boost::asio::cancellation_state task = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(task)) co_return std::unexpected(Failure::cancelled());
  auto snapshot = co_await service.snapshot();
  const auto status = snapshot.manifestStatus(distribution);
  if (!status) co_return std::unexpected(Failure::targetUnavailable(distribution));
  if (const auto* conflict = std::get_if<ManifestStatus::Conflict>(&status->value)) {
    co_return std::unexpected(
        Failure::manifestConflict(BrowserIntegrationManifestConflict{distribution, conflict->value}));
  }
  if (std::holds_alternative<ManifestStatus::Registered>(status->value)) {
    if (nativeHostUnavailable(snapshot)) co_return std::unexpected(nativeHostUnavailableFailure());
    co_return snapshot;
  }
  if (auto failure = co_await passWaitHook(waitHook)) co_return std::unexpected(std::move(*failure));
  std::optional<ServiceResult> installed;
  if (std::holds_alternative<ManifestStatus::Absent>(status->value)) {
    installed = co_await service.registerDistribution(distribution);
  } else {
    installed = co_await service.reregister(distribution);
  }
  if (!*installed) co_return std::unexpected(installed->error());
  // A registration whose host cannot be verified is no prepared connection; its snapshot is dropped.
  if (nativeHostUnavailable(**installed)) co_return std::unexpected(nativeHostUnavailableFailure());
  co_return std::move(**installed);
}

boost::asio::awaitable<std::expected<CorvaneZurireviBrowserIntegrationSnapshot, Failure>>
CorvaneZurireviBrowserIntegrationHandle::startupSnapshot() {
  auto result = co_await refreshSnapshot();
  if (result) co_return std::move(*result);
  if (const auto* failure = std::get_if<Failure>(&result.error())) co_return std::unexpected(*failure);
  co_return std::unexpected(Failure::compositionUnavailable("corvaneZurireviUnexpectedSnapshotFailure: " +
                                                            describeBrowserIntegrationQueuedFailure(result.error())));
}

// ---- Recording outcomes ----

void CorvaneZurireviBrowserIntegrationHandle::recordSuccess(Snapshot snapshot) {
  setSnapshot(std::move(snapshot));
  setPhase(Phase::ready);
  setFailureCode(std::nullopt);
  setOperation(std::nullopt);
}

void CorvaneZurireviBrowserIntegrationHandle::recordOperationFailure(const Failure& failure) {
  if (failure.kind() == Failure::Case::cancelled) {
    settleWithoutFailure();
    return;
  }
  setPhase(Phase::failed);
  setFailureCode(failure.code());
}

void CorvaneZurireviBrowserIntegrationHandle::settleWithoutFailure() {
  setPhase(snapshot_ ? Phase::ready : Phase::idle);
  setFailureCode(std::nullopt);
}

void CorvaneZurireviBrowserIntegrationHandle::markUnavailable() {
  setPhase(Phase::unavailable);
  setFailureCode(compositionFailure()->code());
}

}  // namespace wayfern
