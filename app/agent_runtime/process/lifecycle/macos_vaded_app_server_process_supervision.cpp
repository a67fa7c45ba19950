// The four ways a running runtime ends (stop, child exit, relay exit, client disconnect), the one
// clean-up they share, and the termination of the child within its deadlines.
#include <signal.h>

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"

namespace wayfern {
namespace {

using LifecycleCase = VadedAppServerLifecycleState::Case;

// A stop or an exit handler always finishes its clean-up, whatever happens to its caller.
boost::asio::cancellation_type ignoreCancellation(boost::asio::cancellation_type) {
  return boost::asio::cancellation_type::none;
}

boost::asio::awaitable<void> ignoreCallerCancellation() {
  co_await boost::asio::this_coro::reset_cancellation_state(ignoreCancellation);
}

}  // namespace

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> MacOSVadedAppServerProcess::stopOnStrand() {
  co_await ignoreCallerCancellation();
  ++lifecycleFinishers_;
  browserRegistrationTask_.reset();  // cancels it
  co_await invalidateAndWaitForStartup();
  if (auto identity = currentProcessIdentity()) {
    publishLifecycleState(VadedAppServerLifecycleState::stopping(std::move(*identity)));
  }
  auto failure = co_await runCleanup();
  publishLifecycleState(failure ? VadedAppServerLifecycleState::failed(*failure)
                                : VadedAppServerLifecycleState::stopped());
  finishLifecycleEnd();
  if (failure) co_return std::unexpected(std::move(*failure));
  co_return std::expected<void, Failure>();
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::handleProcessExit(std::int32_t processIdentifier,
                                                                           std::int32_t status) {
  if (!isCurrentChild(processIdentifier) || cleanupTask_) co_return;
  ++lifecycleFinishers_;
  co_await invalidateAndWaitForStartup();
  if (isCurrentChild(processIdentifier)) {
    auto failure = co_await runCleanup();
    publishLifecycleState(VadedAppServerLifecycleState::failed(failure ? *failure : Failure::processExited(status)));
  }
  finishLifecycleEnd();
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::handleClientDisconnect(std::int32_t processIdentifier,
                                                                                VadedClientFailure clientFailure) {
  if (!isCurrentChild(processIdentifier) || cleanupTask_) co_return;
  ++lifecycleFinishers_;
  const auto state = lifecycle_->state().kind();
  if (state == LifecycleCase::initializing || state == LifecycleCase::ready) {
    co_await invalidateAndWaitForStartup();
    if (isCurrentChild(processIdentifier)) {
      auto failure = co_await runCleanup();
      publishLifecycleState(VadedAppServerLifecycleState::failed(
          failure ? *failure : Failure::clientFailure(std::move(clientFailure))));
    }
  }
  finishLifecycleEnd();
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::handleRelayExit(std::int32_t status, foundation::Uuid epoch) {
  if (epoch != lifecycleEpoch_) co_return;
  responsesRelayProviderBaseURL_.reset();
  if (cleanupTask_) co_return;
  ++lifecycleFinishers_;
  const auto state = lifecycle_->state().kind();
  if (state == LifecycleCase::validatingBundle || state == LifecycleCase::launching ||
      state == LifecycleCase::initializing || state == LifecycleCase::ready) {
    co_await invalidateAndWaitForStartup();
    auto failure = co_await runCleanup();
    publishLifecycleState(
        VadedAppServerLifecycleState::failed(failure ? *failure : Failure::responsesRelayExited(status)));
  }
  finishLifecycleEnd();
}

void MacOSVadedAppServerProcess::finishLifecycleEnd() {
  --lifecycleFinishers_;
  if (lifecycleFinishers_ != 0) return;
  for (const auto& waiter : std::exchange(endWaiters_, {})) waiter->resume(true);
}

bool MacOSVadedAppServerProcess::isCurrentChild(std::int32_t processIdentifier) const {
  return process_ && process_->processID() == processIdentifier;
}

boost::asio::awaitable<std::optional<VadedAppServerFailure>> MacOSVadedAppServerProcess::runCleanup() {
  if (cleanupTask_) {
    const auto running = cleanupTask_;
    co_return co_await running->wait();
  }
  const auto task = std::make_shared<CleanupOutcome>();
  cleanupTask_ = task;
  // Its own task, so that no caller's fate can cut it short.
  boost::asio::co_spawn(
      strand(), [self = shared_from_this()] { return self->performCleanup(); },
      [task](const std::exception_ptr& error, std::optional<Failure> failure) {
        task->resolve(error ? std::optional(Failure::unexpectedFailure("the clean-up ended with an exception"))
                            : std::move(failure));
      });
  auto failure = co_await task->wait();
  if (cleanupTask_ == task) cleanupTask_.reset();
  co_return failure;
}

boost::asio::awaitable<std::optional<VadedAppServerFailure>> MacOSVadedAppServerProcess::performCleanup() {
  // The browser processes the runtime started are asked to end, and awaited, while it still runs.
  auto lifecycleFailure = co_await finishOwnedBrowserProcesses();
  bool childExited = true;
  if (process_) childExited = co_await terminateChild();
  if (client_) {
    co_await client_->disconnect(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown()), false);
    co_await client_->waitForReaderEnd();
    client_.reset();
  }
  const bool helpersStopped = co_await stopHelpers();
  if (!childExited) co_return Failure::terminationTimedOut();
  releaseProcessResources();
  if (lifecycleFailure) co_return lifecycleFailure;
  if (helpersStopped) co_return std::nullopt;
  if (ownedBrowser_.shutdownFailure) co_return ownedBrowser_.shutdownFailure;
  if (responsesRelay_) {
    const auto relayChild = co_await responsesRelay_->childProcessIdentifier();
    if (relayChild) co_return Failure::responsesRelayTerminationTimedOut(*relayChild);
  }
  co_return Failure::terminationTimedOut();
}

boost::asio::awaitable<bool> MacOSVadedAppServerProcess::stopHelpers() {
  const bool ownedBrowserStopped = co_await stopOwnedBrowser();
  if (!responsesRelay_) co_return ownedBrowserStopped;
  // Awaits stay out of conditions: g++ 12 miscompiles a co_await there.
  const auto relayChild = co_await responsesRelay_->childProcessIdentifier();
  bool relayGone = true;
  if (relayChild) relayGone = co_await responsesRelay_->terminateChild();
  if (!relayGone) co_return false;
  responsesRelayProviderBaseURL_.reset();
  co_return ownedBrowserStopped;
}

boost::asio::awaitable<bool> MacOSVadedAppServerProcess::terminateChild() {
  if (!childIsRunning()) co_return true;
  const std::chrono::milliseconds timeout(configuration_.fields().terminationTimeoutMilliseconds);
  (void)process_->sendSignal(SIGTERM);  // a refusal shows in the wait
  const bool exitedAfterSigterm = co_await waitForExit(timeout);
  if (exitedAfterSigterm) co_return true;
  // Through the pidfd: a child already reaped answers "no such process" and is still waited for.
  if (!process_->sendSignal(SIGKILL)) co_return false;
  co_return co_await waitForExit(timeout);
}

boost::asio::awaitable<bool> MacOSVadedAppServerProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (!childIsRunning()) co_return true;
  // A duplicate of its own: the exit watch keeps its wait on the original, and a clean-up may close that.
  auto exitWatch = foundation::waitableDuplicate(strand(), process_->pidDescriptor());
  try {
    if (exitWatch) {
      (void)co_await foundation::withTimeout(clock_, timeout, foundation::waitUntilReadable(*exitWatch));
    } else {
      co_await clock_.sleepFor(timeout);  // out of descriptors: the child's state at the time-out answers
    }
  } catch (const boost::system::system_error&) {
    // cancelled: answer with the child's state now
  }
  co_return !childIsRunning();
}

bool MacOSVadedAppServerProcess::childIsRunning() {
  if (!process_) return false;
  const auto ended = process_->waitForExit(std::chrono::milliseconds(0));
  return ended && !ended->has_value();
}

void MacOSVadedAppServerProcess::releaseProcessResources() {
  ownership_.release();
  boost::system::error_code ignored;
  if (childExitWatch_) childExitWatch_->close(ignored);
  if (standardErrorDrain_) standardErrorDrain_->close(ignored);
  childExitWatch_.reset();
  standardErrorDrain_.reset();
  client_.reset();
  process_.reset();  // closes the three pipes
}

std::optional<VadedAppServerProcessIdentity> MacOSVadedAppServerProcess::currentProcessIdentity() const {
  const auto& state = lifecycle_->state();
  switch (state.kind()) {
    case LifecycleCase::initializing:
    case LifecycleCase::stopping:
      return std::get<VadedAppServerProcessIdentity>(state.payload());
    case LifecycleCase::ready:
      return std::get<VadedAppServerLifecycleState::Ready>(state.payload()).process;
    default:
      return std::nullopt;
  }
}

}  // namespace wayfern
