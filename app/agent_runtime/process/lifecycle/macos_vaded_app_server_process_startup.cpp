// Start-up of the app-server: from `validatingBundle` to `ready`, one step at a time, with the attempt
// checked after every await, since a stop or an exit may have run in between.
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/process/launch/initialize_exchange.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/process/launch/vaded_app_server_child_launch.hpp"
#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"
#include "foundation/text/errno_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kStartupInvalidated = "startupInvalidated";
constexpr std::string_view kStartupProcessUnavailable = "startupProcessUnavailable";

// Unwraps one step of the start: returns its failure from the enclosing coroutine.
#define START_TRY(expression)                                 \
  if (auto stepOutcome = (expression); !stepOutcome) {        \
    co_return std::unexpected(std::move(stepOutcome.error())); \
  }

// The child's standard error is read and thrown away, so a chatty child never blocks on a full pipe.
boost::asio::awaitable<void> discardUntilEnd(std::shared_ptr<boost::asio::posix::stream_descriptor> stream) {
  std::array<char, 4096> buffer{};
  for (;;) {
    const auto [error, count] =
        co_await stream->async_read_some(boost::asio::buffer(buffer), boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error) co_return;
  }
}

}  // namespace

boost::asio::awaitable<MacOSVadedAppServerProcess::StartResult> MacOSVadedAppServerProcess::startOnStrand(
    BrowserRegistrationAction browserRegistration) {
  // A caller that stops waiting must not cut the start short, or its clean-up would be lost: the
  // cancellation is noted and the start fails at its next check.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  const auto noteCancellation = [cancelled](boost::asio::cancellation_type type) {
    if (type != boost::asio::cancellation_type::none) cancelled->store(true);
    return boost::asio::cancellation_type::none;
  };
  co_await boost::asio::this_coro::reset_cancellation_state(noteCancellation);
  if (process_ || startupAttempt_ || cleanupTask_ || lifecycleFinishers_ != 0) {
    co_return std::unexpected(Failure::alreadyRunning());
  }
  const auto attempt = foundation::Uuid::random();
  lifecycleEpoch_ = attempt;
  startupAttempt_ = attempt;
  startupInvalidated_ = false;
  startCancelled_ = cancelled;
  publishLifecycleState(VadedAppServerLifecycleState::validatingBundle());

  auto outcome = co_await runStartupSteps(attempt, std::move(browserRegistration));
  if (!outcome) co_return co_await failStartup(std::move(outcome.error()));
  finishStartupAttempt();
  co_return outcome;
}

boost::asio::awaitable<MacOSVadedAppServerProcess::StartResult> MacOSVadedAppServerProcess::runStartupSteps(
    foundation::Uuid attempt, BrowserRegistrationAction browserRegistration) {
  START_TRY(createVadedHome());
  START_TRY(ownership_.claim());
  const auto artifacts = verifyOwnedBrowserArtifacts();
  auto bundle = verifier_.verify(*configuration_.fields().locator, architecture_);
  if (!bundle) co_return std::unexpected(std::move(bundle.error()));
  auto runtimeVersion = co_await probeVersion(bundle->appServer);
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
  historyMigration_.run();
  START_TRY(prepareOwnedBrowser(artifacts, attempt));

  START_TRY(validateStartupAttempt(attempt, std::nullopt));
  publishLifecycleState(VadedAppServerLifecycleState::launching());
  auto identity = launch(*bundle, *runtimeVersion);
  if (!identity) co_return std::unexpected(std::move(identity.error()));
  publishLifecycleState(VadedAppServerLifecycleState::initializing(*identity));

  const auto& fields = configuration_.fields();
  auto handshake = performInitializeExchange(&*process_, *identity,
                                             {.maximumHandshakeLineByteCount = fields.maximumHandshakeLineByteCount,
                                              .maximumHandshakeJSONDepth = fields.maximumHandshakeJSONDepth,
                                              .maximumHandshakeJSONNodeCount = fields.maximumHandshakeJSONNodeCount,
                                              .handshakeTimeoutMilliseconds = fields.handshakeTimeoutMilliseconds,
                                              .vadedHomeURL = fields.vadedHomeURL});
  if (!handshake) co_return std::unexpected(std::move(handshake.error()));

  auto attached = co_await attachClient(*identity);
  START_TRY(attached);
  START_TRY(validateStartupAttempt(attempt, *identity));
  START_TRY(trustOwnedBrowserStopHook());

  START_TRY(validateStartupAttempt(attempt, *identity));
  publishLifecycleState(VadedAppServerLifecycleState::ready(*identity, std::move(*handshake)));
  if (!browserRegistrationTask_ && browserRegistration) {
    browserRegistrationTask_.emplace(strand(), browserRegistration());
  }
  co_return std::move(*identity);
}

boost::asio::awaitable<MacOSVadedAppServerProcess::StartResult> MacOSVadedAppServerProcess::failStartup(
    Failure failure) {
  startupInvalidated_ = true;
  auto cleanupFailure = co_await runCleanup();
  Failure reported = cleanupFailure ? std::move(*cleanupFailure) : std::move(failure);
  publishLifecycleState(VadedAppServerLifecycleState::failed(reported));
  finishStartupAttempt();
  co_return std::unexpected(std::move(reported));
}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerProcess::validateStartupAttempt(
    const foundation::Uuid& attempt, const std::optional<VadedAppServerProcessIdentity>& identity) {
  if (startupAttempt_ != attempt || startupInvalidated_ || (startCancelled_ && startCancelled_->load())) {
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
  if (!startupAttempt_) co_return;
  auto waiter = std::make_shared<foundation::OneShot<bool>>();
  startupWaiters_.push_back(waiter);
  co_await waiter->wait();
}

void MacOSVadedAppServerProcess::finishStartupAttempt() {
  startupAttempt_.reset();
  startCancelled_.reset();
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

boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> MacOSVadedAppServerProcess::probeVersion(
    platform::ExecutableFile executable) {
  // The probe blocks while it waits for the child, so it runs off the strand; the strand stays free
  // for a stop or an exit, which the next check then notices.
  const auto timeout = configuration_.fields().handshakeTimeoutMilliseconds;
  auto runProbe = [probe = versionProbe_, executable = std::move(executable),
                   timeout]() -> boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> {
    co_return probe.probe(executable, timeout);
  };
  auto probed = boost::asio::co_spawn(blockingWork_.get_executor(), std::move(runProbe), boost::asio::use_awaitable);
  co_return co_await std::move(probed);
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> MacOSVadedAppServerProcess::startResponsesRelay() {
  if (!responsesRelay_) co_return std::expected<void, Failure>();
  auto onUnexpectedExit = [weak = weak_from_this(), epoch = lifecycleEpoch_](std::int32_t status) {
    const auto self = weak.lock();
    if (!self) return;
    boost::asio::co_spawn(self->strand(), self->handleRelayExit(status, epoch), boost::asio::detached);
  };
  auto baseURL = co_await responsesRelay_->start(std::move(onUnexpectedExit));
  if (!baseURL) co_return std::unexpected(std::move(baseURL.error()));
  responsesRelayProviderBaseURL_ = std::move(*baseURL);
  co_return std::expected<void, Failure>();
}

MacOSVadedAppServerProcess::OwnedBrowserArtifactOutcome MacOSVadedAppServerProcess::verifyOwnedBrowserArtifacts()
    const {
  if (!configuration_.fields().ownedBrowserResourceRootURL) return std::nullopt;
  // This build carries no owned browser runtime to verify; the app-server runs without it.
  return std::string("ownedBrowserRuntimeUnavailable");
}

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerProcess::prepareOwnedBrowser(
    const OwnedBrowserArtifactOutcome& /*artifacts*/, const foundation::Uuid& /*attempt*/) {
  // Without verified artifacts nothing is prepared: no overrides, no environment entries.
  return {};
}

std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure> MacOSVadedAppServerProcess::launch(
    const MacOSVadedAppServerVerifiedBundle& bundle, const std::string& runtimeVersion) {
  const auto& location = bundle.location;
  auto userHome = userHomeDirectory();
  if (!userHome) return std::unexpected(Failure::processLaunchFailed(userHome.error()));
  const auto environment = vadedAppServerLaunchEnvironment({.vadedHome = configuration_.fields().vadedHomeURL,
                                                            .codeModeHost = location.codeModeHostURL,
                                                            .packageRoot = location.packageRootURL,
                                                            .userHome = std::move(*userHome),
                                                            .ownedBrowserEnvironment = ownedBrowserEnvironment_});
  const auto arguments = vadedAppServerArguments(configuration_.fields().sessionConfigOverrides,
                                                 responsesRelayProviderBaseURL_, ownedBrowserOverrides_);
  auto child = spawnVadedAppServer(bundle.appServer, arguments, environment);
  if (!child) return std::unexpected(std::move(child.error()));

  process_.emplace(std::move(*child));
  const auto processIdentifier = static_cast<std::int32_t>(process_->processID());
  watchChild(processIdentifier);
  return VadedAppServerProcessIdentity{.instanceID = foundation::Uuid::random(),
                                       .processIdentifier = processIdentifier,
                                       .architecture = location.architecture,
                                       .runtimeVersion = runtimeVersion};
}

void MacOSVadedAppServerProcess::watchChild(std::int32_t processIdentifier) {
  // Both watchers own duplicates, so closing them never touches the child's own descriptors.
  childExitWatch_ = std::make_shared<boost::asio::posix::stream_descriptor>(strand(), ::dup(process_->pidDescriptor()));
  childExitWatch_->async_wait(
      boost::asio::posix::stream_descriptor::wait_read,
      [weak = weak_from_this(), processIdentifier](const boost::system::error_code& error) {
        const auto self = weak.lock();
        if (error || !self || !self->isCurrentChild(processIdentifier)) return;
        const auto ended = self->process_->waitForExit(std::chrono::milliseconds(0));
        const std::int32_t status = ended && *ended ? (*ended)->status : -1;
        boost::asio::co_spawn(self->strand(), self->handleProcessExit(processIdentifier, status),
                              boost::asio::detached);
      });
  standardErrorDrain_ =
      std::make_shared<boost::asio::posix::stream_descriptor>(strand(), ::dup(process_->standardError()));
  boost::asio::co_spawn(strand(), discardUntilEnd(standardErrorDrain_), boost::asio::detached);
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
    boost::asio::co_spawn(self->strand(), self->handleClientDisconnect(processIdentifier, std::move(failure)),
                          boost::asio::detached);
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

std::expected<void, VadedAppServerFailure> MacOSVadedAppServerProcess::trustOwnedBrowserStopHook() const {
  // Only an owned browser runtime has a Stop hook to trust, and none is prepared in this build.
  return {};
}

}  // namespace wayfern
