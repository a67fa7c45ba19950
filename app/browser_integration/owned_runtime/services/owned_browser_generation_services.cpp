#include "app/browser_integration/owned_runtime/services/owned_browser_generation_services.hpp"

#include <utility>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_process.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"
#include "app/browser_integration/owned_runtime/shut_down/owned_browser_process_closure.hpp"
#include "app/browser_integration/owned_runtime/stop_hook/macos_owned_browser_hook_trust.hpp"
#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/turn_source_resolver.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

// Which browser service the application talks to; the provider's identity policy reads it.
constexpr const char* kServiceEnvironmentVariable = "CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT";

OwnedRuntimeLaunchArtifacts launchArtifactsOf(const MacOSOwnedBrowserRuntimeArtifacts& artifacts) {
  const auto location = [](const MacOSOwnedBrowserRuntimeArtifacts::Artifact& artifact) {
    return OwnedRuntimeArtifactLocation{artifact.executableURL, artifact.sha256};
  };
  return {.node = location(artifacts.node),
          .mainJS = location(artifacts.mainJS),
          .lifecycle = location(artifacts.lifecycle),
          .worker = location(artifacts.worker),
          .provider = {artifacts.provider.executableURL, artifacts.provider.sha256},
          .providerDesignatedRequirement = artifacts.providerDesignatedRequirement};
}

// The broker's first start runs on its own; a failed one is left to the broker's recovery.
boost::asio::awaitable<void> startBrokerInBackground(std::shared_ptr<MacOSOwnedBrowserBrokerProcess> broker) {
  const auto started = co_await broker->start();
  if (!started) co_await broker->scheduleRecovery();
}

boost::asio::awaitable<std::expected<std::string, std::string>> resolveSourceWindowOf(
    std::shared_ptr<MacOSBrowserTurnSourceService> service, AgentBrowserTurnSource source, std::stop_token stop) {
  auto resolving = service->resolveSourceWindow(browserTurnSourceOf(source), std::move(stop));
  auto evidence = co_await std::move(resolving);
  if (!evidence) co_return std::unexpected(evidence.error().description());
  co_return std::move(*evidence);
}

// The services' destructors wait for their own threads: the last hold goes on the blocking executor.
template <typename Service>
void releaseOffStrand(foundation::BlockingExecutor& blocking, std::shared_ptr<Service>& service) {
  if (!service) return;
  blocking.post([held = std::exchange(service, nullptr)]() mutable { held.reset(); });
}

}  // namespace

OwnedBrowserGenerationServices::OwnedBrowserGenerationServices(
    std::shared_ptr<const OwnedBrowserRuntimeServicesDependencies> dependencies,
    std::shared_ptr<const VerifiedOwnedBrowserRuntime> artifacts,
    std::shared_ptr<AgentBrowserTurnSourceResolving> resolver)
    : dependencies_(std::move(dependencies)), artifacts_(std::move(artifacts)), resolver_(std::move(resolver)) {}

OwnedBrowserGenerationServices::~OwnedBrowserGenerationServices() {
  releaseOffStrand(*dependencies_->blocking, source_);
  releaseOffStrand(*dependencies_->blocking, lifecycle_);
}

boost::asio::awaitable<std::expected<OwnedBrowserLaunchValues, std::string>> OwnedBrowserGenerationServices::start() {
  auto launch =
      MacOSOwnedBrowserRuntimeLaunch::prepare(launchArtifactsOf(artifacts_->artifacts), dependencies_->checks.locations,
                                              {.teamIdentifier = dependencies_->teamIdentifier,
                                               .serviceEnvironment = dependencies_->sessionEnvironment
                                                                         .value(kServiceEnvironmentVariable)
                                                                         .value_or("")});
  if (!launch) co_return std::unexpected(std::move(launch.error().code));
  launch_.emplace(std::move(*launch));
  // Nobody waits for the warm-up but the stop: its outcome changes nothing.
  warmup_.emplace(dependencies_->executor,
                  MacOSOwnedBrowserNodeWarmup::run(*dependencies_->clock, artifacts_->artifacts.node.executableURL,
                                                   kWarmupTimeout));
  auto lifecycle = startProcessLifecycle();
  if (!lifecycle) co_return std::unexpected(std::move(lifecycle.error()));
  auto source = startTurnSource();
  if (!source) co_return std::unexpected(std::move(source.error()));
  startBroker();
  auto environment = launch_->brokerEnvironment(broker_->binding());
  if (!environment) co_return std::unexpected(std::move(environment.error().code));
  auto overrides = launch_->configurationOverrides(broker_->binding());
  if (!overrides) co_return std::unexpected(std::move(overrides.error().code));
  co_return OwnedBrowserLaunchValues{.configurationOverrides = std::move(*overrides),
                                     .brokerEnvironment = std::move(*environment),
                                     .sessionEnvironment = sessionVariables(),
                                     .processLifecycle = std::move(*lifecycle),
                                     .turnSource = std::move(*source)};
}

std::expected<OwnedBrowserEndpoint, std::string> OwnedBrowserGenerationServices::startProcessLifecycle() {
  lifecycle_ = std::make_shared<MacOSOwnedBrowserProcessLifecycleService>(
      launch_->generation(), artifacts_->artifacts.node.executableURL, dependencies_->checks.signatures,
      *dependencies_->clock);
  auto endpoint = lifecycle_->start(launch_->rootURL());
  if (!endpoint) return std::unexpected("processLifecycleStartup." + endpoint.error().plainText());
  return OwnedBrowserEndpoint{std::move(endpoint->socketPath), std::move(endpoint->nonce)};
}

std::expected<OwnedBrowserEndpoint, std::string> OwnedBrowserGenerationServices::startTurnSource() {
  source_ = std::make_shared<MacOSBrowserTurnSourceService>(MacOSBrowserTurnSourceServiceConfiguration{
      .resolver = browserTurnSourceResolverOver(resolver_, AgentRuntimeGeneration{launch_->generation()}),
      .retainedWindowMetadataReader = dependencies_->retainedWindowMetadataReader,
      .generation = launch_->generation(),
      .codeIdentity = dependencies_->checks.signatures,
      .taskExecutor = dependencies_->executor,
      .chromeWindowMapping = dependencies_->chromeWindowMapping,
      .blocking = dependencies_->blocking});
  auto endpoint = source_->start(launch_->rootURL());
  if (!endpoint) return std::unexpected("sourceStartup." + endpoint.error().description());
  return OwnedBrowserEndpoint{std::move(endpoint->socketPath), std::move(endpoint->hostNonce)};
}

void OwnedBrowserGenerationServices::startBroker() {
  broker_ = MacOSOwnedBrowserBrokerProcess::create(dependencies_->executor, *dependencies_->clock, *dependencies_->log,
                                                   {.providerURL = artifacts_->artifacts.provider.executableURL,
                                                    .providerSHA256 = artifacts_->artifacts.provider.sha256,
                                                    .rootURL = launch_->rootURL(),
                                                    .runtimeGeneration = launch_->generation(),
                                                    .userHome = dependencies_->userHome,
                                                    .onUnexpectedExit = [](MacOSOwnedBrowserBrokerFailure) {},
                                                    .environment = dependencies_->sessionEnvironment,
                                                    .timings = {}});
  foundation::spawnTask(dependencies_->executor, startBrokerInBackground(broker_), "owned browser broker start");
}

std::optional<foundation::Uuid> OwnedBrowserGenerationServices::generation() const {
  if (!launch_) return std::nullopt;
  return launch_->generation();
}

boost::asio::awaitable<std::expected<void, std::string>> OwnedBrowserGenerationServices::trustStopHook(
    MacOSVadedAppServerClient& client, std::filesystem::path runtimeHome) {
  if (!launch_) co_return std::expected<void, std::string>();
  auto trusting =
      MacOSOwnedBrowserHookTrust::ensureStopHookTrusted(client, std::move(runtimeHome), launch_->stopHookCommand());
  auto trusted = co_await std::move(trusting);
  if (!trusted) co_return std::unexpected(trusted.error().plainText());
  co_return std::expected<void, std::string>();
}

boost::asio::awaitable<void> OwnedBrowserGenerationServices::stopBrokerRecovery() {
  if (const auto broker = broker_) co_await broker->stopRecovery();
}

boost::asio::awaitable<OwnedBrowserProcessesClosure> OwnedBrowserGenerationServices::closeRegisteredProcesses() {
  const auto lifecycle = lifecycle_;
  if (!lifecycle)
    co_return OwnedBrowserProcessesClosure{
        .descendantsEnded = true, .receiptLostAfterExit = false, .reason = std::nullopt};
  const auto closure = co_await closeOwnedBrowserProcesses(*lifecycle);
  co_return OwnedBrowserProcessesClosure{.descendantsEnded = closure.descendantsEnded,
                                         .receiptLostAfterExit = closure.receiptLostAfterExit,
                                         .reason = closure.reason};
}

boost::asio::awaitable<void> OwnedBrowserGenerationServices::endWarmup() {
  if (!warmup_) co_return;
  warmup_->cancel();
  (void)co_await warmup_->join();
  warmup_.reset();
}

boost::asio::awaitable<std::expected<void, std::string>> OwnedBrowserGenerationServices::shutDownBroker() {
  const auto broker = broker_;
  if (!broker) co_return std::expected<void, std::string>();
  const auto paused = co_await broker->pauseForShutdown();
  if (!paused) co_return std::unexpected(paused.error().text());
  const auto closed = co_await broker->closeListener();
  if (!closed) co_return std::unexpected(closed.error().text());
  broker_.reset();
  co_return std::expected<void, std::string>();
}

boost::asio::awaitable<void> OwnedBrowserGenerationServices::stopTurnSource() {
  auto source = std::exchange(source_, nullptr);
  if (!source) co_return;
  // Its stop waits for the listener thread: off the strand.
  auto stopping = dependencies_->blocking->run([held = std::move(source)]() mutable {
    held->stop();
    held.reset();
  });
  co_await std::move(stopping);
}

boost::asio::awaitable<void> OwnedBrowserGenerationServices::stopProcessLifecycle() {
  const auto lifecycle = lifecycle_;
  if (!lifecycle) co_return;
  co_await stopOwnedBrowserProcessLifecycle(*lifecycle, *dependencies_->blocking);
}

void OwnedBrowserGenerationServices::releaseProcessLifecycle() {
  releaseOffStrand(*dependencies_->blocking, lifecycle_);
}

void OwnedBrowserGenerationServices::removeGenerationDirectory() {
  if (launch_) (void)launch_->removeGenerationDirectory();
}

std::optional<foundation::Uuid> OwnedBrowserGenerationServices::beginPreparation(const AgentBrowserTurnSource& source) {
  if (!source_) return std::nullopt;
  return source_->beginPreparation(browserTurnSourceOf(source));
}

void OwnedBrowserGenerationServices::completePreparation(const AgentBrowserTurnSource& source,
                                                         const foundation::Uuid& id, std::string payload) {
  if (source_) source_->completePreparation(browserTurnSourceOf(source), id, std::move(payload));
}

void OwnedBrowserGenerationServices::discardPreparation(const AgentBrowserTurnSource& source,
                                                        const foundation::Uuid& id) {
  if (source_) source_->discardPreparation(browserTurnSourceOf(source), id);
}

void OwnedBrowserGenerationServices::discardPreparations(const std::string& activationID) {
  if (source_) source_->discardPreparations(activationID);
}

boost::asio::awaitable<VadedJSONValue> OwnedBrowserGenerationServices::prepareCompanionSource(
    AgentBrowserTurnSource source, foundation::Uuid id, VadedJSONValue preflightAnswer) {
  const auto service = source_;
  if (!service) co_return needsDiagnosisResult("browserSourceNotPrepared");
  auto preparing = service->prepareCompanionSource(browserTurnSourceOf(source), id, std::move(preflightAnswer));
  co_return co_await std::move(preparing);
}

std::map<std::string, std::string> OwnedBrowserGenerationServices::sessionVariables() const {
  std::map<std::string, std::string> session;
  for (const auto& name : kOwnedBrowserSessionVariables) {
    if (auto value = dependencies_->sessionEnvironment.value(name)) session.emplace(name, std::move(*value));
  }
  return session;
}

// The preflight judges the source window as the tool server does: on the person's display (X11 needs
// DISPLAY and XAUTHORITY, where the generation's entries name none) and with the same service
// environment, without which a development build refuses the testing browser the tool accepts.
std::map<std::string, std::string> OwnedBrowserGenerationServices::preflightJudgingEnvironment() const {
  auto environment = sessionVariables();
  auto service = dependencies_->sessionEnvironment.value(kServiceEnvironmentVariable);
  if (service && !service->empty()) environment.emplace(kServiceEnvironmentVariable, std::move(*service));
  return environment;
}

OwnedBrowserCompanionChildSteps OwnedBrowserGenerationServices::companionChildSteps() {
  const auto& provider = artifacts_->artifacts.provider;
  OwnedBrowserCompanionChildSteps steps{
      .resolveSourceWindow =
          [service = source_](AgentBrowserTurnSource source, std::stop_token stop) {
            return resolveSourceWindowOf(service, std::move(source), std::move(stop));
          },
      .runPreflight =
          [preflight = dependencies_->preflight, providerURL = provider.executableURL,
           providerSHA256 = provider.sha256, judging = preflightJudgingEnvironment()](
              std::string evidence, std::map<std::string, std::string> environment) {
            environment.insert(judging.begin(), judging.end());
            return preflight(providerURL, providerSHA256, std::move(environment), std::move(evidence),
                             std::chrono::milliseconds(kPreflightTimeout));
          }};
  return steps;
}

}  // namespace wayfern
