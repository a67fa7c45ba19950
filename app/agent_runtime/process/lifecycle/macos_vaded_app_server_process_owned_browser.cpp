// The owned browser runtime around one app-server run: its services are prepared before the launch (one
// retry after a clean stop), its Stop hook trusted after the handshake, its registered processes closed
// before the child is ended, and everything stopped and its directory removed, once, at the clean-up.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <utility>

#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kProcessLifecycleSocket = "CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET";
constexpr std::string_view kProcessLifecycleNonce = "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE";
constexpr std::string_view kTurnSourceSocket = "CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET";
constexpr std::string_view kTurnSourceHostNonce = "CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE";

VadedAppServerFailure ownedBrowserFailure(std::string code) {
  return VadedAppServerFailure::ownedBrowserRuntimeFailed(std::move(code));
}

}  // namespace

boost::asio::awaitable<MacOSVadedAppServerProcess::OwnedBrowserArtifactOutcome>
MacOSVadedAppServerProcess::verifyOwnedBrowserArtifacts() {
  const auto& fields = configuration_.fields();
  if (!fields.ownedBrowserResourceRootURL || !ownedBrowserServices_) co_return std::nullopt;
  auto verifying = ownedBrowserServices_->verifyArtifacts(*fields.ownedBrowserResourceRootURL);
  co_return co_await std::move(verifying);
}

boost::asio::awaitable<MacOSVadedAppServerProcess::OwnedBrowserArtifactOutcome>
MacOSVadedAppServerProcess::joinOwnedBrowserArtifactCheck() {
  if (!ownedBrowser_.artifactCheck) co_return std::nullopt;
  auto check = std::move(*ownedBrowser_.artifactCheck);
  ownedBrowser_.artifactCheck.reset();
  auto outcome = co_await check.join();
  // A check that was cancelled or threw vouches for nothing: the runtime goes without the owned browser.
  if (!outcome) co_return std::nullopt;
  co_return std::move(*outcome);
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::endOwnedBrowserArtifactCheck() {
  if (!ownedBrowser_.artifactCheck) co_return;
  ownedBrowser_.artifactCheck->cancel();
  (void)co_await joinOwnedBrowserArtifactCheck();
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> MacOSVadedAppServerProcess::prepareOwnedBrowser(
    OwnedBrowserArtifactOutcome artifacts, foundation::Uuid attempt) {
  // Without usable artifacts the runtime runs without the owned browser: no overrides, no variables.
  if (!artifacts || !*artifacts) co_return std::expected<void, Failure>();
  if (auto valid = validateStartupAttempt(attempt, std::nullopt); !valid) co_return valid;
  for (int round = 1;; ++round) {
    auto starting = startOwnedBrowserServices(**artifacts);
    auto started = co_await std::move(starting);
    if (started) co_return started;
    if (auto valid = validateStartupAttempt(attempt, std::nullopt); !valid) co_return valid;
    const bool stopped = co_await stopOwnedBrowser();
    if (!stopped) co_return started;
    // A second failure after a clean stop: the runtime goes on without the owned browser.
    if (round == 2) co_return std::expected<void, Failure>();
    if (auto valid = validateStartupAttempt(attempt, std::nullopt); !valid) co_return valid;
  }
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>>
MacOSVadedAppServerProcess::startOwnedBrowserServices(std::shared_ptr<const OwnedBrowserVerifiedArtifacts> artifacts) {
  const auto& fields = configuration_.fields();
  if (ownedBrowser_.services || !fields.browserTurnSourceResolver || !ownedBrowserServices_) {
    co_return std::unexpected(ownedBrowserFailure("runtimeConfigurationInvalid"));
  }
  ownedBrowser_.shutdownFailure.reset();
  const auto services = ownedBrowserServices_->makeGeneration(std::move(artifacts), fields.browserTurnSourceResolver);
  ownedBrowser_.services = services;
  auto starting = services->start();
  auto values = co_await std::move(starting);
  if (!values) co_return std::unexpected(ownedBrowserFailure(std::move(values.error())));
  auto environment = std::move(values->brokerEnvironment);
  environment.insert_or_assign(std::string(kProcessLifecycleSocket), values->processLifecycle.socketPath);
  environment.insert_or_assign(std::string(kProcessLifecycleNonce), values->processLifecycle.nonce);
  environment.insert_or_assign(std::string(kTurnSourceSocket), values->turnSource.socketPath);
  environment.insert_or_assign(std::string(kTurnSourceHostNonce), values->turnSource.nonce);
  ownedBrowser_.environment = std::move(environment);
  ownedBrowser_.sessionEnvironment = std::move(values->sessionEnvironment);
  ownedBrowser_.overrides = std::move(values->configurationOverrides);
  co_return std::expected<void, Failure>();
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>>
MacOSVadedAppServerProcess::trustOwnedBrowserStopHook() {
  const auto services = ownedBrowser_.services;
  if (!services || !services->generation()) co_return std::expected<void, Failure>();
  if (!client_) co_return std::unexpected(ownedBrowserFailure("hookClientUnavailable"));
  // An untrusted hook only means the runtime asks before running it: the start goes on whatever happens.
  auto trusting = services->trustStopHook(*client_, configuration_.fields().vadedHomeURL);
  (void)co_await std::move(trusting);
  co_return std::expected<void, Failure>();
}

boost::asio::awaitable<std::optional<VadedAppServerFailure>> MacOSVadedAppServerProcess::finishOwnedBrowserProcesses() {
  const auto services = ownedBrowser_.services;
  if (services) co_await services->stopBrokerRecovery();
  if (!services || !services->hasProcessLifecycle()) {
    if (ownedBrowser_.descendantTerminationUnverified) co_return ownedBrowserFailure("processLifecycleUnavailable");
    co_return std::nullopt;
  }
  const auto closure = co_await services->closeRegisteredProcesses();
  if (!closure.reason) {
    ownedBrowser_.descendantTerminationUnverified = false;
    co_return std::nullopt;
  }
  if (closure.receiptLostAfterExit) {
    ownedBrowser_.receiptLostAfterExit = true;
    co_return std::nullopt;
  }
  if (closure.descendantsEnded) {
    ownedBrowser_.descendantTerminationUnverified = false;
    co_return std::nullopt;
  }
  co_return ownedBrowserFailure(*closure.reason);
}

boost::asio::awaitable<bool> MacOSVadedAppServerProcess::stopOwnedBrowser() {
  if (ownedBrowser_.stopTask) {
    const auto running = ownedBrowser_.stopTask;
    co_return co_await running->wait();
  }
  const auto task = std::make_shared<StopOutcome>();
  ownedBrowser_.stopTask = task;
  // Its own task, so that no caller's fate can cut it short.
  boost::asio::co_spawn(
      strand(), [self = shared_from_this()] { return self->performOwnedBrowserStop(); },
      [task](const std::exception_ptr& error, bool stopped) { task->resolve(!error && stopped); });
  const bool stopped = co_await task->wait();
  if (ownedBrowser_.stopTask == task) ownedBrowser_.stopTask.reset();
  if (stopped) ownedBrowser_.shutdownFailure.reset();
  co_return stopped;
}

boost::asio::awaitable<bool> MacOSVadedAppServerProcess::performOwnedBrowserStop() {
  co_await cancelAllCompanionPreparations();
  const auto services = ownedBrowser_.services;
  if (services) {
    co_await services->endWarmup();
    auto brokerEnd = co_await services->shutDownBroker();
    if (!brokerEnd) {
      // The turn-source and lifecycle services stay up: a later stop tries again.
      ownedBrowser_.shutdownFailure = ownedBrowserFailure("brokerShutdown." + brokerEnd.error());
      co_return false;
    }
    co_await services->stopTurnSource();
    if (services->hasProcessLifecycle()) {
      co_await services->stopProcessLifecycle();
      if (!ownedBrowser_.descendantTerminationUnverified) services->releaseProcessLifecycle();
    }
    if (services->generation()) {
      if (childIsRunning()) {
        ownedBrowser_.shutdownFailure = ownedBrowserFailure("runtimeStillRunningAtDirectoryCleanup");
        co_return false;
      }
      if (ownedBrowser_.descendantTerminationUnverified && !ownedBrowser_.receiptLostAfterExit) {
        ownedBrowser_.shutdownFailure = ownedBrowserFailure("descendantTerminationUnverified");
        co_return false;
      }
      if (ownedBrowser_.descendantTerminationUnverified) {
        // The processes are gone but a receipt was lost: the directory stays for whatever still holds it.
        services->releaseProcessLifecycle();
        ownedBrowser_.descendantTerminationUnverified = false;
        ownedBrowser_.receiptLostAfterExit = false;
      } else {
        services->removeGenerationDirectory();
      }
    }
  }
  ownedBrowser_.services.reset();
  ownedBrowser_.environment.clear();
  ownedBrowser_.sessionEnvironment.clear();
  ownedBrowser_.overrides.clear();
  co_return true;
}

}  // namespace wayfern
