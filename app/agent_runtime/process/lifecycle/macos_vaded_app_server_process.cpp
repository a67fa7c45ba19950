#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/protocol/vaded_wire_messages.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

template <typename Facility>
Facility& required(Facility* facility, const char* what) {
  if (!facility) foundation::contractViolation(what);
  return *facility;
}

std::filesystem::path recoveryMediaDirectory(const std::filesystem::path& vadedHome) {
  return vadedHome.parent_path() / ("RecoveryMedia-" + vadedHome.filename().string());
}

}  // namespace

VadedAppServerArchitecture applicationArchitecture() {
#if defined(__aarch64__)
  return VadedAppServerArchitecture::arm64;
#elif defined(__x86_64__)
  return VadedAppServerArchitecture::x86_64;
#else
#error "the agent runtime is packaged for arm64 and x86_64 only"
#endif
}

std::shared_ptr<MacOSVadedAppServerProcess> MacOSVadedAppServerProcess::create(
    const boost::asio::any_io_executor& executor, MacOSVadedAppServerProcessConfiguration configuration,
    Environment environment) {
  return std::make_shared<MacOSVadedAppServerProcess>(ConstructionToken{}, executor, std::move(configuration),
                                                      std::move(environment));
}

MacOSVadedAppServerProcess::MacOSVadedAppServerProcess(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                       MacOSVadedAppServerProcessConfiguration configuration,
                                                       Environment environment)
    : Actor(executor),
      configuration_(std::move(configuration)),
      verifier_(std::move(environment.signatureValidator),
                vadedRuntimeVerificationRecordPath(configuration_.fields().vadedHomeURL),
                std::move(environment.buildExpectations)),
      versionProbe_(MacOSVadedAppServerVersionProbe::forRuntimeHome(configuration_.fields().vadedHomeURL)),
      historyMigration_(configuration_.fields().vadedHomeURL),
      clock_(required(environment.clock, "the app-server process requires a clock")),
      blockingExecutor_(required(environment.blockingExecutor, "the app-server process requires a blocking executor")),
      architecture_(environment.architecture),
      lifecycleEpoch_(foundation::Uuid::random()),
      ownedBrowserServices_(std::move(environment.ownedBrowserServices)),
      ownership_(configuration_.fields().vadedHomeURL, std::move(environment.inspector)),
      lifecycle_(VadedAppServerLifecycleRegistry::create(strand())) {
  if (!configuration_.fields().locator) {
    foundation::contractViolation("the app-server process configuration has no package locator");
  }
  if (const auto& makeRelay = configuration_.fields().responsesRelay) {
    responsesRelay_ = makeRelay(recoveryMediaDirectory(configuration_.fields().vadedHomeURL));
  }
}

MacOSVadedAppServerProcess::~MacOSVadedAppServerProcess() {
  // The application is going: a child still running is killed (its reaping left to the reaper, so
  // nothing waits here) and its pipes closed, after the client has stopped reading them; no code of the
  // child runs after SIGKILL, so the home is free again.
  client_.reset();
  process_.reset();
  ownership_.release();
}

boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>>
MacOSVadedAppServerProcess::start(BrowserRegistrationAction browserRegistration) {
  return onStrand([self = shared_from_this(), browserRegistration = std::move(browserRegistration)]() mutable
                  -> boost::asio::awaitable<StartResult> {
    co_return co_await self->startOnStrand(std::move(browserRegistration));
  });
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> MacOSVadedAppServerProcess::stop() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::expected<void, Failure>> {
    co_return co_await self->stopOnStrand();
  });
}

boost::asio::awaitable<VadedAppServerLifecycleState> MacOSVadedAppServerProcess::state() {
  // Spawned work must give a default-constructible value; a state has no default. A named body: g++ 12
  // destroys a lambda temporary inside a co_await expression twice, and a second release of `self` would
  // destroy the process object under its owner.
  auto body = [self = shared_from_this()]() -> boost::asio::awaitable<std::optional<VadedAppServerLifecycleState>> {
    co_return self->lifecycle_->state();
  };
  auto state = co_await onStrand(std::move(body));
  co_return std::move(*state);
}

boost::asio::awaitable<std::shared_ptr<MacOSVadedClientEventQueue>> MacOSVadedAppServerProcess::eventQueue() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::shared_ptr<MacOSVadedClientEventQueue>> {
    if (self->lifecycle_->state().kind() != VadedAppServerLifecycleState::Case::ready || !self->client_) co_return nullptr;
    co_return self->client_->events();
  });
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> MacOSVadedAppServerProcess::sendRequest(
    std::string method, VadedEncodedParams params, std::optional<VadedRequestOriginID> originID) {
  return onStrand([self = shared_from_this(), method = std::move(method), params = std::move(params),
                   originID]() mutable -> boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> {
    const auto client = self->client_;
    if (self->lifecycle_->state().kind() != VadedAppServerLifecycleState::Case::ready || !client) {
      co_return std::unexpected(VadedClientFailure::notConnected());
    }
    co_return co_await client->request(std::move(method), std::move(params), originID);
  });
}

boost::asio::awaitable<std::expected<void, VadedClientFailure>> MacOSVadedAppServerProcess::respond(
    VadedRequestID id, VadedJSONValue result) {
  return onStrand([self = shared_from_this(), id = std::move(id), result = std::move(result)]() mutable
                  -> boost::asio::awaitable<std::expected<void, VadedClientFailure>> {
    if (self->lifecycle_->state().kind() != VadedAppServerLifecycleState::Case::ready || !self->client_) {
      co_return std::unexpected(VadedClientFailure::notConnected());
    }
    co_return co_await self->client_->respond(std::move(id), std::move(result));
  });
}

boost::asio::awaitable<std::expected<void, VadedClientFailure>> MacOSVadedAppServerProcess::respondWithError(
    VadedRequestID id, std::int64_t code, std::string message, std::optional<VadedJSONValue> data) {
  return onStrand([self = shared_from_this(), error = VadedWireError{std::move(id),
                                                                     {code, std::move(message), std::move(data)}}]()
                      -> boost::asio::awaitable<std::expected<void, VadedClientFailure>> {
    const auto client = self->client_;
    if (self->lifecycle_->state().kind() != VadedAppServerLifecycleState::Case::ready || !client) {
      co_return std::unexpected(VadedClientFailure::notConnected());
    }
    if (error.error.message.empty()) {
      co_return std::unexpected(VadedClientFailure::protocolFailure(VadedProtocolFailure::invalidEnvelope()));
    }
    auto line = encodeCanonicalJSONLine(error, self->configuration_.fields().maximumClientLineByteCount);
    if (!line) co_return std::unexpected(VadedClientFailure::protocolFailure(std::move(line.error())));
    auto written = co_await client->writeLine(std::move(*line));
    if (!written && written.error().kind() == VadedClientFailure::Case::standardInputWriteFailed) {
      const auto errorNumber = std::get<VadedClientFailure::SystemError>(written.error().payload()).code;
      co_await client->disconnect(
          VadedClientFailure::disconnected(VadedClientDisconnectReason::standardInputWriteFailed(errorNumber)), true);
    }
    co_return written;
  });
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::addLifecycleObserver(
    VadedAppServerLifecycleContinuation continuation, foundation::Uuid observerID) {
  return onStrand([self = shared_from_this(), continuation = std::move(continuation),
                   observerID]() -> boost::asio::awaitable<void> {
    self->lifecycle_->addLifecycleObserver(continuation, observerID);
    co_return;
  });
}

boost::asio::awaitable<void> MacOSVadedAppServerProcess::removeLifecycleObserver(foundation::Uuid observerID) {
  return onStrand([self = shared_from_this(), observerID]() -> boost::asio::awaitable<void> {
    self->lifecycle_->removeLifecycleObserver(observerID);
    co_return;
  });
}

void MacOSVadedAppServerProcess::publishLifecycleState(VadedAppServerLifecycleState state) {
  lifecycle_->publishLifecycleState(std::move(state));
}

}  // namespace wayfern
