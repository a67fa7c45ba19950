#include "app/runtime_composition/agent_runtime_composition.hpp"

#include <set>
#include <utility>

#include "app/agent_tools/computer_use/computer_program_dynamic_tool_dispatcher.hpp"
#include "app/agent_tools/computer_use/computer_target_operation_telemetry.hpp"
#include "app/agent_tools/computer_use/model_service_vision_route_exchange.hpp"
#include "app/model_catalog/corvane_model_families.hpp"
#include "app/account/relay_supervision/macos_responses_relay_bundle_verifier.hpp"
#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "app/account/relay_supervision/responses_relay_credential_channel.hpp"
#include "app/account/relay_supervision/responses_relay_media_recovery_channel.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_tools/image_generation/tool/executor/macos_image_generation_executor.hpp"
#include "app/agent_tools/image_generation/tool/macos_image_generation_reference_authorization_store.hpp"
#include "app/agent_tools/personalization/macos_agent_personalization_store.hpp"
#include "app/agent_runtime/bus/browser/agent_browser_turn_source_relay.hpp"
#include "app/runtime_composition/agent_runtime_host_identity.hpp"
#include "app/runtime_composition/agent_runtime_tool_set.hpp"
#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/runtime_composition/vodidud_route_restoring_relay.hpp"
#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_composite_dynamic_tool_dispatcher.hpp"
#include "app/agent_runtime/process/home/macos_vaded_home_location.hpp"
#include "app/agent_runtime/process/launch/vaded_session_config_overrides.hpp"
#include "app/agent_runtime/process/model_catalog/macos_corvane_bundled_model_catalog_loader.hpp"
#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_preparation.hpp"
#include "app/account/relay_supervision/relay_failure_reporting.hpp"
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_coordinator.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "platform/private_directory.hpp"

namespace wayfern {
namespace {

using ApplicationDescriptions = std::expected<AgentApplicationDescriptionCatalog, AgentApplicationDescriptionCatalogFailure>;

// Personal instructions go into every new thread, whose params may not pass 16 MiB.
constexpr std::size_t kLargestPersonalInstructions = 16 << 20;
// The vision route of turns that choose none of their own.
constexpr std::string_view kDefaultVisionServiceSelection = "corvane-responses:nlm-6-luna:2026-09-23.1";

AgentRuntimeCompositionResult unavailableRuntime(AgentRuntimeCompositionFailure failure) {
  return {AgentRuntimeService{std::move(failure)}, std::nullopt};
}

// How a failed load of the packaged catalog is reported: the environment check and every validation
// failure are one case, without their details.
VadedAppServerFailure catalogLoadFailure(const MacOSCorvaneBundledModelCatalogLoadFailure& failure) {
  using Case = MacOSCorvaneBundledModelCatalogLoadFailure::Case;
  switch (failure.kind()) {
    case Case::catalogMissing:
      return VadedAppServerFailure::agentModelCatalogSourceMissing(failure.path());
    case Case::readFailed:
      return VadedAppServerFailure::agentModelCatalogReadFailed(failure.path(), failure.code());
    case Case::decodingFailed:
      return VadedAppServerFailure::agentModelCatalogDecodingFailed(failure.path());
    case Case::invalidCatalog:
    case Case::environmentMismatch:
      break;
  }
  return VadedAppServerFailure::agentModelCatalogInvalid();
}

// The relay of a runtime reached through it: started before each launch from the package's helpers,
// after the same code-identity check as the runtime. The process builds it once, at its own creation;
// `created` then holds it for the channels the supervisor and the bus use. With a VodiDUD model
// service, each launch of the relay restores the user's route.
VadedResponsesRelayFactory relayFactory(const AgentRuntimeCompositionInputs& inputs, const std::string& serviceName,
                                        std::shared_ptr<VodiDUDModelServiceActor> modelService,
                                        std::shared_ptr<std::shared_ptr<MacOSResponsesRelayProcess>> created) {
  MacOSResponsesRelayProcessConfiguration configuration{
      .executablePath = inputs.package.resourceRoot->parent_path() / "Helpers" / "corvane-talvo-responses-relay",
      .upstreamBaseURL = inputs.serviceBaseURL + (inputs.serviceBaseURL.ends_with('/') ? "" : "/") + "llm/v1",
      .serviceName = serviceName,
      .readinessTimeoutMilliseconds = 10'000,
      .terminationTimeoutMilliseconds = 5'000,
      .bundleVerifier = std::make_shared<const MacOSResponsesRelayBundleVerifier>(
          std::make_shared<const MacOSVadedCodeSignatureValidator>(inputs.processEnvironment.signatureValidator)),
      .blocking = inputs.processEnvironment.blockingExecutor,
  };
  return [executor = inputs.executor, clock = inputs.processEnvironment.clock, configuration,
          modelService = std::move(modelService), created = std::move(created)](
             const std::filesystem::path& recoveryMediaDirectory) -> std::shared_ptr<VadedResponsesRelay> {
    auto relay = MacOSResponsesRelayProcess::create(executor, *clock, configuration, recoveryMediaDirectory,
                                                    composedRelayDiagnosticHandler());
    *created = relay;
    if (!modelService) return relay;
    return std::make_shared<VodiDUDRouteRestoringRelay>(std::move(relay), modelService);
  };
}

// How the tools' model-service requests are signed: as the runtime's are, by token for the relay's
// service, else with the legacy headers.
CorvaneModelServiceAuthentication modelServiceAuthentication(const AgentRuntimeCompositionInputs& inputs) {
  return inputs.relayServiceName ? CorvaneModelServiceAuthentication::jwt(*inputs.relayServiceName)
                                 : CorvaneModelServiceAuthentication::legacyHeaders();
}

// The native side of desktop programs: the desktop's executors when the application has a desktop for
// them (opened at the first native call; one that cannot be reached is reported), else every native call
// answers "unavailable". Without a credential provider, image descriptions answer
// "visionServiceUnavailable".
std::shared_ptr<ComputerProgramNativeRouting> computerProgramNatives(const AgentRuntimeCompositionInputs& inputs,
                                                                     const ApplicationDescriptions& descriptions) {
  if (!inputs.computerProgramDesktop) return std::make_shared<UnavailableComputerProgramNativeRouter>();
  auto options = *inputs.computerProgramDesktop;
  options.applicationDescriptions = descriptions;
  options.screenCapturePermissionPrompter = inputs.screenCapturePrompts;
  options.targetOperations = std::make_shared<ComputerTargetOperationTelemetry>();
  // Descriptions ask the model service's vision route with the account's credential, signed as the
  // runtime's requests are (by token for the relay's service, else with the legacy headers).
  if (inputs.accessTokenProvider) {
    auto session = visionRouteSessionConfiguration();
    session.transfers = inputs.modelServiceTransport.transfers;
    options.vision = ComputerProgramVisionOptions{
        .modelServiceBaseURL = inputs.serviceBaseURL,
        .exchange = std::make_shared<ModelServiceVisionRouteExchange>(
            std::make_shared<CorvaneURLSession>(std::move(session)), inputs.accessTokenProvider,
            MacOSCorvaneModelServiceRequestAuthorizer(modelServiceAuthentication(inputs)))};
  }
  return std::make_shared<ComputerProgramDesktopNativesOnDemand>(
      std::move(options), inputs.executor, *inputs.processEnvironment.clock, *inputs.processEnvironment.blockingExecutor,
      [report = inputs.reportError](const std::string& why) {
        report({.operation = "computer_program_desktop", .code = "desktopUnavailable", .description = why, .context = {}});
      });
}

// The desktop program tool when the computer skill loaded: its workers start from the package's helpers
// after the same code-identity check as the runtime, and their native calls reach the desktop's
// executors, composed once for the application's life.
std::shared_ptr<AgentRuntimeDynamicToolDispatching> computerProgramTool(
    const AgentRuntimeCompositionInputs& inputs, const std::set<AgentRuntimeFixedInstructions::Kind>& loadedKinds,
    const std::filesystem::path& resourceRoot, const ApplicationDescriptions& descriptions) {
  if (!loadedKinds.contains(AgentRuntimeFixedInstructions::Kind::computer)) return nullptr;
  const auto natives = computerProgramNatives(inputs, descriptions);
  MacOSComputerProgramProcessConfiguration process{
      .launch = {.executable = resourceRoot.parent_path() / "Helpers" / "corvane-talvo-computer-program-worker",
                 .signatureValidator = std::make_shared<const MacOSVadedCodeSignatureValidator>(
                     inputs.processEnvironment.signatureValidator),
                 .blocking = inputs.processEnvironment.blockingExecutor},
      .clock = inputs.clock,
      .rendering = natives,
  };
  return std::make_shared<ComputerProgramDynamicToolDispatcher>(
      std::make_shared<ComputerProgramTool>(inputs.executor, std::move(process), natives));
}

// The image tool's executor: the model service with the account's credential; each request's private files in the application's cache ("tmp", made here when missing:
// a request the place cannot serve fails its preparation and says so).
std::shared_ptr<ImageGenerationExecuting> imageGenerationExecutor(const AgentRuntimeCompositionInputs& inputs,
                                                                  const AgentRuntimeModelServiceAccess& modelService,
                                                                  const std::filesystem::path& home) {
  std::filesystem::path temporaryDirectory;
  if (auto caches = inputs.fileManager->caches()) {
    temporaryDirectory = *caches / "tmp";
    (void)platform::createMissingDirectories(temporaryDirectory);
  }
  auto configuration = MacOSImageGenerationExecutorConfiguration::forModelService(
      modelService.baseURL, modelService.accessTokenProvider, modelService.authentication, home,
      std::move(temporaryDirectory), modelService.certificateAuthorityFile.value_or(std::string()));
  configuration.transfers = modelService.transfers;
  return std::make_shared<MacOSImageGenerationExecutor>(inputs.executor, std::move(configuration), *inputs.clock,
                                                        *inputs.processEnvironment.blockingExecutor);
}

}  // namespace

MacOSResponsesRelayDiagnostics::Handler composedRelayDiagnosticHandler() { return &reportRelayFailureEvidence; }

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> prepareAgentModelCatalog(
    MacOSVadedCorvaneAgentModelCatalogPreparation preparation, CorvaneModelInfoCatalog catalog,
    foundation::BlockingExecutor& blocking) {
  // The templates are read and the catalog file written off the process's strand.
  auto preparing = blocking.run([preparation = std::move(preparation), catalog = std::move(catalog)] {
    return preparation.prepare(catalog);
  });
  co_return co_await std::move(preparing);
}

AgentRuntimeCompositionResult composeAgentRuntime(AgentRuntimeCompositionInputs inputs) {
  // Every tool the runtime offers must be able to work: a missing part is the composer's fault.
  if (!inputs.bundle || !inputs.fileManager || !inputs.clock || !inputs.reportError ||
      !inputs.processEnvironment.blockingExecutor) {
    foundation::contractViolation("the runtime composition misses its bundle, locations, clock, reporter or blocking executor");
  }
  // 1. The runtime package's locator.
  auto locator = MacOSVadedAppServerBundleLocator::make(inputs.package.resourceRoot, inputs.package.root);
  if (!locator) return unavailableRuntime(AgentRuntimeCompositionFailure::sidecar(std::move(locator.error())));
  const auto resourceRoot = locator->resourceRootURL();

  // 2. The fixed instruction sets: a kind that fails to load is left out, nothing more.
  std::vector<AgentRuntimeFixedInstructions> loaded;
  std::vector<AgentRuntimeFixedInstructionsFailure> failures;
  for (const auto& load : {loadPresentation, loadComputer, loadWatch, loadBrowser}) {
    collectFixedInstructions([&] { return load(resourceRoot, SkillDocumentReader::system()); }, loaded, failures);
  }
  std::set<AgentRuntimeFixedInstructions::Kind> loadedKinds;
  for (const auto& set : loaded) loadedKinds.insert(set.kind());

  // 3. The application descriptions: a failure reaches the desktop programs, and the bus goes without.
  const ApplicationDescriptions descriptions = AgentApplicationDescriptionCatalog::loadBundled(resourceRoot);

  // 4. The runtime home.
  auto home = MacOSVadedHomeLocation::resolve(*inputs.bundle, *inputs.fileManager);
  if (!home) return unavailableRuntime(AgentRuntimeCompositionFailure::vadedHomeLocation(std::move(home.error())));

  // 5. The built-in personal instructions, so that the first launch's turns have them: a home that
  // cannot take them is found out at step 8, and a file that cannot be written leaves the turns without.
  (void)MacOSAgentPersonalizationStore(*home).ensureDefaultGlobalInstructions();

  // 6-7. The packaged model catalog, loaded now; the runtime's catalog file is written before each launch.
  const MacOSCorvaneBundledModelCatalogLoader loader{
      .catalogURL = resourceRoot / "CorvaneModelCatalog.json",
      .environmentMatchesBuild = inputs.environment == CorvaneServiceEnvironment::production};
  const MacOSVadedCorvaneAgentModelCatalogPreparation preparation(MacOSVadedCorvaneAgentModelCatalogWriter(
      *home / "corvane-agent-models.json", resourceRoot / "VadedModelInstructions.json",
      corvaneToolDiscoveryModels(std::optional<std::string>(inputs.serviceBaseURL))));
  auto catalog = loader.loadCatalog();
  if (!catalog) return unavailableRuntime(AgentRuntimeCompositionFailure::sidecar(catalogLoadFailure(catalog.error())));

  // 8. The runtime home exists from now on.
  if (auto created = createConfigurationDirectory(*home); !created) {
    return unavailableRuntime(AgentRuntimeCompositionFailure::corvane(std::move(created.error())));
  }

  // 9. The runtime's configuration overrides.
  auto overrides = makeSessionConfigOverrides({.modelServiceBaseURL = inputs.serviceBaseURL,
                                               .vadedHome = *home,
                                               .memoryExtractionModel = catalog->memoryExtractionModelRequestName,
                                               .memoryConsolidationModel = catalog->memoryConsolidationModelRequestName,
                                               .remotePlugins = true});
  if (!overrides) return unavailableRuntime(AgentRuntimeCompositionFailure::corvane(std::move(overrides.error())));

  // 12. The tools. The image tool's reference authoriser is the one the bus keeps up to date with the turns.
  const AgentRuntimeModelServiceAccess modelService{.baseURL = inputs.serviceBaseURL,
                                                    .authentication = modelServiceAuthentication(inputs),
                                                    .accessTokenProvider = inputs.accessTokenProvider,
                                                    .certificateAuthorityFile = inputs.modelServiceTransport.certificateAuthorityFile,
                                                    .transfers = inputs.modelServiceTransport.transfers};
  if (!inputs.tools.webResearchLoader.transfers) inputs.tools.webResearchLoader.transfers = inputs.modelServiceTransport.transfers;
  if (!inputs.tools.webResearchLoader.clock) inputs.tools.webResearchLoader.clock = inputs.clock;
  const auto imageReferences = std::make_shared<MacOSImageGenerationReferenceAuthorizationStore>(*home);
  auto tools = composeAgentRuntimeToolSet(loadedKinds, computerProgramTool(inputs, loadedKinds, resourceRoot, descriptions),
                                          {imageGenerationExecutor(inputs, modelService, *home), imageReferences},
                                          *inputs.clock, inputs.executor, std::move(inputs.targetWindowLiveness),
                                          modelService,
                                          {.readers = *inputs.processEnvironment.blockingExecutor,
                                           .search = std::move(inputs.tools.webSearch),
                                           .loader = std::move(inputs.tools.webResearchLoader)},
                                          std::move(inputs.tools.officeTools));

  // 15. The browser turn-source relay: the process configuration holds it before the bus exists.
  const auto turnSourceRelay = std::make_shared<AgentBrowserTurnSourceRelay>();

  // 10, 11, 14, 16. The process's configuration.
  MacOSVadedAppServerProcessConfiguration::Fields fields;
  fields.locator = *locator;
  fields.vadedHomeURL = *home;
  fields.sessionConfigOverrides = std::move(*overrides);
  if (loadedKinds.contains(AgentRuntimeFixedInstructions::Kind::browser)) fields.ownedBrowserResourceRootURL = resourceRoot;
  fields.browserTurnSourceResolver = turnSourceRelay;
  // 19. The VodiDUD model service, which reaches its route through the relay: without a relay no
  // route could ever be restored, and every new thread would wait for one in vain.
  std::shared_ptr<VodiDUDModelServiceActor> modelServices;
  if (inputs.relayServiceName && inputs.vodidudModelService) {
    modelServices = VodiDUDModelServiceActor::create(inputs.executor, std::move(*inputs.vodidudModelService));
  }
  const auto relay = std::make_shared<std::shared_ptr<MacOSResponsesRelayProcess>>();
  if (inputs.relayServiceName) fields.responsesRelay = relayFactory(inputs, *inputs.relayServiceName, modelServices, relay);
  fields.prelaunchPreparation = [preparation, catalog = std::move(*catalog), blocking = inputs.processEnvironment.blockingExecutor] {
    return prepareAgentModelCatalog(preparation, catalog, *blocking);
  };

  // 20. The per-conversation model-service records, in the runtime home.
  auto modelServiceRecords = ConversationModelServiceStore::create(
      inputs.executor, *home / ConversationModelServiceStore::directoryName, *inputs.processEnvironment.blockingExecutor);

  // 17-18. The process object and its supervisor, with the relay's credential control when a relay serves.
  auto process = MacOSVadedAppServerProcess::create(inputs.executor, MacOSVadedAppServerProcessConfiguration(std::move(fields)),
                                                    std::move(inputs.processEnvironment));
  std::shared_ptr<ResponsesRelayCredentialControl> relayControl;
  std::shared_ptr<AgentMediaRecoveryRelay> mediaRecoveryRelay;
  if (*relay) {
    relayControl = std::make_shared<ResponsesRelayCredentialChannel>(*relay);
    // The process starts its relay with a recovery media directory, so the relay can hold recovery scopes.
    mediaRecoveryRelay = std::make_shared<ResponsesRelayMediaRecoveryChannel>(*relay);
  }
  auto supervisor = std::make_shared<AgentRuntimeSupervisor>(std::move(process), std::move(relayControl));

  // 21, 23-24. The bus, with its gate, the developer instructions and the tools.
  auto bus = AgentRuntimeBus::create(
      inputs.executor,
      {.supervisor = std::move(supervisor),
       .clock = inputs.clock,
       .developerInstructions = composeDeveloperInstructions(agentRuntimeHostIdentityText(), loaded),
       .reportError = std::move(inputs.reportError),
       .dynamicToolDispatcher = std::make_shared<AgentRuntimeCompositeDynamicToolDispatcher>(std::move(tools.dispatchers)),
       .dynamicToolSpecs = std::move(tools.descriptions),
       .accessTokenProvider = std::move(inputs.accessTokenProvider),
       .corvaneAccounts = std::move(inputs.corvaneAccounts),
       .modelServices = modelServices,
       .turnTelemetryStore = std::move(inputs.turnTelemetryStore),
       .conversationShares = {.conversationModelServices = std::move(modelServiceRecords),
                              .screenCapturePrompts = inputs.screenCapturePrompts},
       .imageGenerationReferenceAuthorizer = imageReferences,
       .applicationDescriptions = descriptions ? std::optional(*descriptions) : std::nullopt,
       .visionServiceSelection = ComputerVisionServiceSelection{std::string(kDefaultVisionServiceSelection)},
       // 22. The personal instructions, read afresh each time a thread is prepared.
       .personalizationSnapshot = [home = *home, blocking = inputs.processEnvironment.blockingExecutor] {
         return readPersonalInstructionsOn(*blocking, home);
       },
       .mediaRecoveryRelay = std::move(mediaRecoveryRelay)});
  // 25. From now on the browser programs' questions reach the bus.
  turnSourceRelay->attach(bus);
  return {AgentRuntimeService{std::move(bus)}, *home, std::move(modelServices), std::move(tools.companionSuccessorAttachmentRelay),
          std::move(tools.webSearch)};
}

std::optional<std::string> readPersonalInstructions(const std::filesystem::path& vadedHome) {
  auto instructions = MacOSAgentPersonalizationStore(vadedHome).readEffectiveGlobalInstructions(kLargestPersonalInstructions);
  if (!instructions) return std::nullopt;
  return std::move(*instructions);
}

boost::asio::awaitable<std::optional<std::string>> readPersonalInstructionsOn(foundation::BlockingExecutor& blocking,
                                                                            std::filesystem::path vadedHome) {
  auto reading = blocking.run([vadedHome] { return readPersonalInstructions(vadedHome); });
  co_return co_await std::move(reading);
}

std::string composeDeveloperInstructions(std::string_view hostIdentity,
                                         const std::vector<AgentRuntimeFixedInstructions>& loaded) {
  std::string instructions(hostIdentity);
  for (const auto& set : loaded) instructions += "\n\n" + set.requiredSkillInstructions();
  return instructions;
}

}  // namespace wayfern
