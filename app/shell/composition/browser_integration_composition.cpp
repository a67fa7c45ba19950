#include "app/shell/composition/browser_integration_composition.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_companion_readiness.hpp"
#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"
#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"
#include "app/browser_integration/companion_relay/companion_browser_connection_preparation_relay.hpp"
#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_pins.hpp"
#include "app/browser_integration/owned_runtime/services/owned_browser_runtime_services.hpp"
#include "app/browser_integration/setup_coordinator/macos_conversation_browser_connection_setup_coordinator.hpp"
#include "app/companion/host/companion_browser_connection_preparing.hpp"
#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "platform/application_package.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/shell/composition/browser_side_desktop.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/environment.hpp"
#include "platform/service_environment_name.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> composeBrowserIntegration(
    std::optional<CorvaneServiceEnvironment> environment, const platform::ApplicationPackage& package,
    const platform::ApplicationLocations& locations, foundation::Clock& clock) {
  return CorvaneZurireviBrowserIntegrationHandle::makeLive(
      environment,
      {.applicationPackage = package.root(),
       .locations = &locations,
       .identityCheck = std::make_shared<const MacOSVadedCodeSignatureValidator>(
           packagedVadedCodeSignatureValidator(package.resourcesDirectory())),
       .teamIdentifier = codeSigningTeamIdentifier(packagedCodeSigningPublicKey())},
      clock);
}

std::shared_ptr<OwnedBrowserServices> composeOwnedBrowserServices(
    const boost::asio::any_io_executor& executor, foundation::Clock& clock, foundation::BlockingExecutor& blocking,
    const platform::ApplicationPackage& package, const platform::ApplicationLocations& locations,
    const platform::Environment& environment, const BrowserSideDesktop& desktop) {
  // The executor belongs to the composition, which outlives the services: held, not owned.
  const std::shared_ptr<foundation::BlockingExecutor> heldBlocking(std::shared_ptr<void>(), &blocking);
  return makeOwnedBrowserRuntimeServices(
      {.executor = executor,
       .clock = &clock,
       .blocking = heldBlocking,
       .log = &platform::SystemLog::process(),
       .architecture = applicationArchitecture(),
       .checks = {.pins = packagedOwnedBrowserRuntimePins(),
                  .signatures = std::make_shared<const MacOSVadedCodeSignatureValidator>(
                      packagedVadedCodeSignatureValidator(package.resourcesDirectory())),
                  .locations = locations},
       .teamIdentifier = codeSigningTeamIdentifier(packagedCodeSigningPublicKey()),
       .userHome = environment.value("HOME").value_or(""),
       .sessionEnvironment = environment,
       .retainedWindowMetadataReader = desktop.retainedWindowMetadataReader(),
       .chromeWindowMapping = desktop.chromeWindowMapping(),
       .preflight = {}});
}

std::optional<std::string> browserIntegrationUnavailableReason(const CorvaneZurireviBrowserIntegrationHandle& handle) {
  const auto* failure = std::get_if<CorvaneZurireviBrowserIntegrationFailure>(&handle.access().value);
  if (!failure) return std::nullopt;
  return describeBrowserIntegrationFailure(*failure);
}

namespace {

// The handle is held by this frame until the refresh on the main context has ended.
boost::asio::awaitable<void> runStartupRefresh(std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle) {
  auto refresh = handle->performStartupRefresh();
  const GLibMainContextExecutor main;
  // Unbound from this frame's cancellation: Asio posts a cancellation to the main context, where it could
  // run after the refresh ended and its signal was gone (a crash in one start in four). The refresh's reads
  // are bounded, so a cancelled start waits for it.
  const auto report = co_await boost::asio::co_spawn(
      main, std::move(refresh),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
  std::string line = "browser_integration startup refresh:";
  for (const auto& [key, value] : report) line += " " + key + "=" + value;
  platform::SystemLog::process().write(line);
}

}  // namespace

std::function<boost::asio::awaitable<void>()> browserIntegrationStartupRefreshStep(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle) {
  return [handle = std::move(handle)] { return runStartupRefresh(handle); };
}

std::shared_ptr<ConversationBrowserConnectionSetupPerforming> composeBrowserConnectionSetup(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle, foundation::Clock& clock,
    foundation::BlockingExecutor& blocking, const BrowserSideDesktop& desktop,
    const platform::InformationDictionary* bundle) {
  bool development = false;
  if (bundle) {
    const auto environment = platform::serviceEnvironmentName(*bundle);
    development = environment && *environment == "development";
  }
  auto opener = std::make_shared<MacOSConversationBrowserStoreOpener>(
      clock, MacOSConversationBrowserStoreOpener::Options{
                 .extensionStoreIdentifier = CorvaneZurireviExtensionIdentifiers::ofBuild().production,
                 .desktop = desktop.storeOpenerDesktopSource(),
                 .blocking = &blocking,
                 .chromeIdentities = {.developmentBuild = development}});
  return std::make_shared<MacOSConversationBrowserConnectionSetupCoordinator>(
      std::move(handle), std::move(opener), clock, ConversationBrowserStoreNavigationScheduler::shared(clock));
}

std::shared_ptr<CompanionBrowserConnectionPreparationRelay> makeBrowserConnectionPreparationRelay() {
  return CompanionBrowserConnectionPreparationRelay::make(GLibMainContextExecutor{});
}

namespace {

class RelayedCompanionBrowserConnectionPreparing final : public CompanionBrowserConnectionPreparing {
 public:
  explicit RelayedCompanionBrowserConnectionPreparing(std::shared_ptr<CompanionBrowserConnectionPreparationRelay> relay)
      : relay_(std::move(relay)) {}
  void registerSource(const AgentCompanionSubmissionSource& source) override { relay_->registerSource(source); }
  void cancel(const CompanionActivationID& activationID) override { relay_->cancel(activationID); }

 private:
  const std::shared_ptr<CompanionBrowserConnectionPreparationRelay> relay_;
};

}  // namespace

std::shared_ptr<CompanionBrowserConnectionPreparing> companionBrowserConnectionPreparing(
    std::shared_ptr<CompanionBrowserConnectionPreparationRelay> relay) {
  return std::make_shared<RelayedCompanionBrowserConnectionPreparing>(std::move(relay));
}

namespace {

// Without a runtime every preparation is told so; nothing of it lives in a runtime to undo or record.
CompanionBrowserConnectionPreparationRelay::Configuration withoutRuntime(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle) {
  return {.integration = std::move(handle),
          .preflight = [](AgentCompanionSubmissionSource) -> boost::asio::awaitable<VadedJSONValue> {
            co_return companionPreparationDiagnosis("agentRuntimeUnavailable");
          },
          .invalidate = [](AgentCompanionSubmissionSource) -> boost::asio::awaitable<void> { co_return; },
          .recordFailure = [](AgentCompanionSubmissionSource, VadedJSONValue) -> boost::asio::awaitable<void> {
            co_return;
          }};
}

}  // namespace

void configureBrowserConnectionPreparation(CompanionBrowserConnectionPreparationRelay& relay,
                                           std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle,
                                           const AgentRuntimeService& runtime) {
  const std::weak_ptr<AgentRuntimeBusCompanionReadiness> bus =
      busInterfaceOf<AgentRuntimeBusCompanionReadiness>(runtime.bus());
  if (bus.expired()) {
    relay.configure(withoutRuntime(std::move(handle)));
    return;
  }
  relay.configure(
      {.integration = std::move(handle),
       .preflight = [bus](AgentCompanionSubmissionSource source) -> boost::asio::awaitable<VadedJSONValue> {
         const auto held = bus.lock();
         if (!held) co_return companionPreparationDiagnosis("runtimeStopping");
         co_return co_await held->observeAppServerLifecycle(std::move(source));
       },
       // A stopped companion leaves no preparation running and no prepared source behind in the runtime.
       .invalidate = [bus](AgentCompanionSubmissionSource source) -> boost::asio::awaitable<void> {
         const auto held = bus.lock();
         if (!held) co_return;
         co_await held->cancelCompanionBrowserPreparations(source.activationID);
       },
       // The companion's browser turns are then answered with the failure, not as never prepared.
       .recordFailure = [bus](AgentCompanionSubmissionSource source,
                              VadedJSONValue evidence) -> boost::asio::awaitable<void> {
         const auto text = foundation::writeJson(evidence);
         platform::SystemLog::process().write("the browser connection of companion " +
                                              source.activationID.rawValue.text() + " could not be prepared: " +
                                              (text ? *text : std::string("(evidence not writable)")));
         const auto held = bus.lock();
         if (!held) co_return;
         co_await held->registerPreparedCompanionSource(std::move(source), std::move(evidence));
       }});
}

}  // namespace wayfern
