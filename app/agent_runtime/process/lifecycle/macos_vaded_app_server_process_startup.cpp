// Start-up of the app-server: from `validatingBundle` to `ready`, one step at a time, with the attempt
// checked after every await, since a stop or an exit may have run in between.

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/process/launch/initialize_exchange.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/process/launch/vaded_app_server_child_launch.hpp"
#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kStartupInvalidated = "startupInvalidated";
constexpr std::string_view kStartupProcessUnavailable = "startupProcessUnavailable";

// Unwraps one step of the start: returns its failure from the enclosing coroutine.
#define START_TRY(expression)                                 \
  if (auto stepOutcome = (expression); !stepOutcome) {        \
    co_return std::unexpected(std::move(stepOutcome.error())); \
  }

// A watcher's own duplicate of one of the child's descriptors, or why it cannot be had.
std::expected<std::shared_ptr<boost::asio::posix::stream_descriptor>, VadedAppServerFailure> watcherOf(
    const boost::asio::any_io_executor& executor, int descriptor) {
  auto duplicate = foundation::waitableDuplicate(executor, descriptor);
  if (!duplicate) {
    return std::unexpected(VadedAppServerFailure::processLaunchFailed("cannot watch the app-server: " +
                                                                      foundation::errnoText(duplicate.error())));
  }
  return std::make_shared<boost::asio::posix::stream_descriptor>(std::move(*duplicate));
}

}  // namespace

boost::asio::awaitable<MacOSVadedAppServerProcess::StartResult> MacOSVadedAppServerProcess::startOnStrand(
    BrowserRegistrationAction browserRegistration) {
  // A caller that stops waiting must not cut the start short, or its clean-up would be lost: the
  // cancellation is noted (it stops a version probe under way) and the start fails at its next check.
  std::stop_source stop;
  const auto noteCancellation = [stop](boost::asio::cancellation_type type) mutable {
    if (type != boost::asio::cancellation_type::none) stop.request_stop();
    return boost::asio::cancellation_type::none;
  };
  co_await boost::asio::this_coro::reset_cancellation_state(noteCancellation);
  if (startupAttempt_) co_return std::unexpected(Failure::alreadyRunning());
  // The run before may have just been killed: its clean-up finishes first (awaits stay out of conditions).
  const bool previousEnded = co_await awaitPreviousEnd(clock_.now() + kPreviousCleanupWaitLimit);
  if (!previousEnded) co_return std::unexpected(Failure::previousCleanupTimedOut());
  if (process_ || startupAttempt_ || cleanupTask_ || lifecycleFinishers_ != 0) {
    co_return std::unexpected(Failure::alreadyRunning());
  }
  const auto attempt = foundation::Uuid::random();
  lifecycleEpoch_ = attempt;
  startupAttempt_ = attempt;
  startupInvalidated_ = false;
  startupStop_ = stop;
  publishLifecycleState(VadedAppServerLifecycleState::validatingBundle());

  // Every way out of the steps, an exception included, ends in the clean-up.
  StartResult outcome = std::unexpected(Failure::unexpectedFailure("the start ended without an outcome"));
  try {
    outcome = co_await runStartupSteps(attempt, std::move(browserRegistration));
  } catch (const std::exception& failure) {
    outcome = std::unexpected(Failure::unexpectedFailure(std::string("the start ended with an exception: ") +
                                                         failure.what()));
  } catch (...) {
    outcome = std::unexpected(Failure::unexpectedFailure("the start ended with an exception"));
  }
  if (!outcome) co_return co_await failStartup(std::move(outcome.error()));
  finishStartupAttempt();
  co_return outcome;
}

boost::asio::awaitable<bool> MacOSVadedAppServerProcess::awaitPreviousEnd(foundation::Clock::TimePoint deadline) {
  while (previousEndIsUnderWay()) {
    const auto waiter = std::make_shared<foundation::OneShot<bool>>();
    endWaiters_.push_back(waiter);
    auto waiting = foundation::withDeadline(clock_, deadline, waiter->wait());
    const auto woken = co_await std::move(waiting);
    if (!woken) {
      std::erase(endWaiters_, waiter);
      co_return false;
    }
  }
  co_return true;
}

bool MacOSVadedAppServerProcess::previousEndIsUnderWay() {
  // A child that has ended but whose exit is not handled yet is an end under way too: its handler comes.
  return cleanupTask_ || lifecycleFinishers_ != 0 || (process_ && !childIsRunning());
}

boost::asio::awaitable<MacOSVadedAppServerProcess::StartResult> MacOSVadedAppServerProcess::runStartupSteps(
    foundation::Uuid attempt, BrowserRegistrationAction browserRegistration) {
  START_TRY(createVadedHome());
  START_TRY(ownership_.claim());
  ownedBrowser_.artifactCheck.emplace(strand(), verifyOwnedBrowserArtifacts());
  auto bundle = co_await verifyPackage();
  if (!bundle) co_return std::unexpected(std::move(bundle.error()));
  // Calls with arguments are made apart from their awaits: g++ 12 destroys the temporaries of a
  // co_await expression twice.
  auto probe = versionProbe_.probe(bundle->appServer, configuration_.fields().handshakeTimeoutMilliseconds, clock_,
                                   startupStop_.get_token());
  auto runtimeVersion = co_await std::move(probe);
  if (!runtimeVersion) co_return std::unexpected(std::move(runtimeVersion.error()));

  START_TRY(validateStartupAttempt(attempt, std::nullopt));
  if (const auto& prepare = configuration_.fields().prelaunchPreparation) {
    auto prepared = co_await prepare();
    START_TRY(prepared);
    START_TRY(validateStartupAttempt(attempt, std::nullopt));
  }
  auto relayStarted = co_await startResponsesRelay();
  START_TRY(relayStarted);

  START_TRY(validateStartupAttempt(attempt, std::nullopt));
  auto migration = blockingExecutor_.run([&migration = historyMigration_] { migration.run(); });
  co_await std::move(migration);
  auto artifacts = co_await joinOwnedBrowserArtifactCheck();
  auto preparingOwnedBrowser = prepareOwnedBrowser(std::move(artifacts), attempt);
  auto ownedBrowserPrepared = co_await std::move(preparingOwnedBrowser);
  START_TRY(ownedBrowserPrepared);

  START_TRY(validateStartupAttempt(attempt, std::nullopt));
  publishLifecycleState(VadedAppServerLifecycleState::launching());
  auto identity = launch(*bundle, *runtimeVersion);
  if (!identity) co_return std::unexpected(std::move(identity.error()));
  publishLifecycleState(VadedAppServerLifecycleState::initializing(*identity));

  const auto& fields = configuration_.fields();
  auto exchange = performInitializeExchange(&*process_, *identity,
                                            {.maximumHandshakeLineByteCount = fields.maximumHandshakeLineByteCount,
                                             .maximumHandshakeJSONDepth = fields.maximumHandshakeJSONDepth,
                                             .maximumHandshakeJSONNodeCount = fields.maximumHandshakeJSONNodeCount,
                                             .handshakeTimeoutMilliseconds = fields.handshakeTimeoutMilliseconds,
                                             .vadedHomeURL = fields.vadedHomeURL},
                                            blockingExecutor_, startupStop_.get_token());
  auto handshake = co_await std::move(exchange);
  if (!handshake) co_return std::unexpected(std::move(handshake.error()));

  auto attached = co_await attachClient(*identity);
  START_TRY(attached);
  START_TRY(validateStartupAttempt(attempt, *identity));
  auto trustingStopHook = trustOwnedBrowserStopHook();
  auto stopHookTrusted = co_await std::move(trustingStopHook);
  START_TRY(stopHookTrusted);

  START_TRY(validateStartupAttempt(attempt, *identity));
  publishLifecycleState(VadedAppServerLifecycleState::ready(*identity, std::move(*handshake)));
  if (!browserRegistrationTask_ && browserRegistration) {
    browserRegistrationTask_.emplace(strand(), browserRegistration());
  }
  co_return std::move(*identity);
}

boost::asio::awaitable<MacOSVadedAppServerProcess::StartResult> MacOSVadedAppServerProcess::failStartup(
    Failure failure) {
  co_await endOwnedBrowserArtifactCheck();
  startupInvalidated_ = true;
  auto cleanupFailure = co_await runCleanup();
  Failure reported = cleanupFailure ? std::move(*cleanupFailure) : std::move(failure);
  publishLifecycleState(VadedAppServerLifecycleState::failed(reported));
  finishStartupAttempt();
  co_return std::unexpected(std::move(reported));
}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerProcess::validateStartupAttempt(
    const foundation::Uuid& attempt, const std::optional<VadedAppServerProcessIdentity>& identity) {
  requireOwnStrand();
  if (startupAttempt_ != attempt || startupInvalidated_ || startupStop_.stop_requested()) {
    return std::unexpected(Failure::ownedBrowserRuntimeFailed(std::string(kStartupInvalidated)));
  }
  if (!identity) return {};
  const auto* state = &lifecycle_->state();
  const bool initializingThisChild =
      state->kind() == VadedAppServerLifecycleState::Case::initializing &&
      std::get<VadedAppServerProcessIdentity>(state->payload()) == *identity;
  if (!process_ || process_->processID() != identity->processIdentifier || !childIsRunning() ||
      !initializingThisChild || !client_) {
    return std::unexpected(Failure::ownedBrowserRuntimeFailed(std::string(kStartupProcessUnavailable)));
  }
  return {};
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::invalidateAndWaitForStartup() {
  startupInvalidated_ = true;
  startupStop_.request_stop();
  if (!startupAttempt_) co_return;
  auto waiter = std::make_shared<foundation::OneShot<bool>>();
  startupWaiters_.push_back(waiter);
  co_await waiter->wait();
}

void MacOSVadedAppServerProcess::finishStartupAttempt() {
  requireOwnStrand();
  startupAttempt_.reset();
  startupStop_ = std::stop_source(std::nostopstate);
  auto waiters = std::exchange(startupWaiters_, {});
  for (const auto& waiter : waiters) waiter->resume(true);
}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerProcess::createVadedHome() const {
  const auto& home = configuration_.fields().vadedHomeURL;
  std::error_code error;
  std::filesystem::create_directories(home, error);
  if (error) return std::unexpected(Failure::vadedHomePreparationFailed(home.string(), foundation::errnoText(error.value())));
  if (!std::filesystem::is_directory(home, error)) {
    return std::unexpected(Failure::vadedHomePreparationFailed(home.string(), foundation::errnoText(ENOTDIR)));
  }
  return {};
}

boost::asio::awaitable<std::expected<MacOSVadedAppServerVerifiedBundle, VadedAppServerFailure>>
MacOSVadedAppServerProcess::verifyPackage() {
  // Hashing the package blocks: the strand stays free for a stop or an exit meanwhile.
  auto verification = blockingExecutor_.run(
      [&verifier = verifier_, locator = *configuration_.fields().locator, architecture = architecture_] {
        return verifier.verify(locator, architecture);
      });
  co_return co_await std::move(verification);
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> MacOSVadedAppServerProcess::startResponsesRelay() {
  if (!responsesRelay_) co_return std::expected<void, Failure>();
  auto onUnexpectedExit = [weak = weak_from_this(), epoch = lifecycleEpoch_](std::int32_t status) {
    const auto self = weak.lock();
    if (!self) return;
    foundation::spawnTask(self->strand(), self->handleRelayExit(status, epoch), "relay exit handling");
  };
  auto baseURL = co_await responsesRelay_->start(std::move(onUnexpectedExit));
  if (!baseURL) co_return std::unexpected(std::move(baseURL.error()));
  responsesRelayProviderBaseURL_ = std::move(*baseURL);
  co_return std::expected<void, Failure>();
}

std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure> MacOSVadedAppServerProcess::launch(
    const MacOSVadedAppServerVerifiedBundle& bundle, const std::string& runtimeVersion) {
  const auto& location = bundle.location;
  auto userHome = userHomeDirectory();
  if (!userHome) return std::unexpected(Failure::processLaunchFailed(userHome.error()));
  auto ownedBrowserEnvironment = ownedBrowser_.sessionEnvironment;
  for (const auto& [name, value] : ownedBrowser_.environment) ownedBrowserEnvironment.insert_or_assign(name, value);
  const auto environment = vadedAppServerLaunchEnvironment({.vadedHome = configuration_.fields().vadedHomeURL,
                                                            .codeModeHost = location.codeModeHostURL,
                                                            .packageRoot = location.packageRootURL,
                                                            .userHome = std::move(*userHome),
                                                            .ownedBrowserEnvironment = std::move(ownedBrowserEnvironment)});
  const auto arguments = vadedAppServerArguments(configuration_.fields().sessionConfigOverrides,
                                                 responsesRelayProviderBaseURL_, ownedBrowser_.overrides);
  // The browser processes the runtime starts count as running until their lifecycle says otherwise.
  if (ownedBrowser_.services && ownedBrowser_.services->generation()) {
    ownedBrowser_.descendantTerminationUnverified = true;
  }
  auto child = spawnVadedAppServer(bundle.appServer, arguments, environment);
  if (!child) return std::unexpected(std::move(child.error()));

  process_.emplace(std::move(*child));
  const auto processIdentifier = static_cast<std::int32_t>(process_->processID());
  if (auto watched = watchChild(processIdentifier); !watched) return std::unexpected(std::move(watched.error()));
  // The runtime's generation is the owned browser's when one was prepared: the turn source checks each
  // resolve request against it.
  std::optional<foundation::Uuid> ownedGeneration;
  if (ownedBrowser_.services) ownedGeneration = ownedBrowser_.services->generation();
  return VadedAppServerProcessIdentity{.instanceID = ownedGeneration.value_or(foundation::Uuid::random()),
                                       .processIdentifier = processIdentifier,
                                       .architecture = location.architecture,
                                       .runtimeVersion = runtimeVersion};
}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerProcess::watchChild(std::int32_t processIdentifier) {
  // Both watchers own duplicates, so closing them never touches the child's own descriptors.
  auto exitWatch = watcherOf(strand(), process_->pidDescriptor());
  if (!exitWatch) return std::unexpected(std::move(exitWatch.error()));
  auto errorDrain = watcherOf(strand(), process_->standardError());
  if (!errorDrain) return std::unexpected(std::move(errorDrain.error()));
  childExitWatch_ = std::move(*exitWatch);
  childExitWatch_->async_wait(
      boost::asio::posix::stream_descriptor::wait_read,
      [weak = weak_from_this(), processIdentifier](const boost::system::error_code& error) {
        const auto self = weak.lock();
        if (error || !self || !self->isCurrentChild(processIdentifier)) return;
        const auto ended = self->process_->waitForExit(std::chrono::milliseconds(0));
        const std::int32_t status = ended && *ended ? (*ended)->status : -1;
        foundation::spawnTask(self->strand(), self->handleProcessExit(processIdentifier, status), "app-server exit handling");
      });
  // The child's standard error is read and thrown away, so a chatty child never blocks on a full pipe.
  standardErrorDrain_ = std::move(*errorDrain);
  foundation::spawnTask(strand(), foundation::discardUntilEnd(standardErrorDrain_), "app-server standard error drain");
  return {};
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> MacOSVadedAppServerProcess::attachClient(
    const VadedAppServerProcessIdentity& identity) {
  if (!process_ || process_->standardInput() < 0 || process_->standardOutput() < 0) {
    co_return std::unexpected(Failure::clientFailure(VadedClientFailure::notConnected()));
  }
  const auto& fields = configuration_.fields();
  auto onDisconnect = [weak = weak_from_this(), processIdentifier = identity.processIdentifier](
                          VadedClientFailure failure) {
    const auto self = weak.lock();
    if (!self) return;
    foundation::spawnTask(self->strand(), self->handleClientDisconnect(processIdentifier, std::move(failure)), "app-server disconnect handling");
  };
  auto client = MacOSVadedAppServerClient::create(
      strand(),
      VadedJSONLCodec(fields.maximumClientLineByteCount, fields.maximumClientJSONDepth,
                      fields.maximumClientJSONNodeCount),
      std::make_shared<MacOSVadedClientEventQueue>(fields.clientEventCapacity), std::move(onDisconnect),
      fields.maximumPendingRequestCount);
  auto connected = co_await client->connect(process_->standardInput(), process_->standardOutput());
  if (!connected) co_return std::unexpected(Failure::clientFailure(std::move(connected.error())));
  client_ = std::move(client);
  co_return std::expected<void, Failure>();
}

}  // namespace wayfern
