#pragma once
// composeAgentRuntime: builds, once at application start and without waiting for anything, all the
// agent runtime needs: the runtime package's locator, the fixed instruction sets, the runtime home,
// the model catalog and its preparation before each launch, the relay configuration with its
// credential and media-recovery channels, the tools, the process object and its supervisor, the
// VodiDUD model service, the developer instructions and the bus with its gate. It starts
// no process and sends nothing. It never fails: a failing step gives an unavailable service carrying
// the step's failure, so the application can start and show why the agent is unavailable.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/shared_values/corvane_service_environment.hpp"
#include "app/account/account_services/vodidud_model_service_actor.hpp"
#include "app/account/relay_supervision/macos_responses_relay_diagnostics.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/agent_runtime_error_report.hpp"
#include "app/agent_runtime/bus/telemetry/corvane_talvo_turn_telemetry_store.hpp"
#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_preparation.hpp"
#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"
#include "app/computer_use/program_native/computer_program_desktop_natives_on_demand.hpp"
#include "app/runtime_service/agent_runtime_service.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace platform {
class ApplicationLocations;
class InformationDictionary;
}  // namespace platform

namespace wayfern {

class AgentRuntimeDynamicToolDispatching;
class CompanionSuccessorAttachmentRelay;
class ComputerTargetWindowLivenessExecuting;
class CorvaneAccessTokenProviding;
class ScreenCapturePermissionPromptCoordinator;
class WebSearchExecuting;

struct AgentRuntimeCompositionResult {
  AgentRuntimeService service;
  std::optional<std::filesystem::path> vadedHomeURL;  // none when unavailable
  // The VodiDUD connection the bus routes through, for the conversation pages; none when none was composed.
  std::shared_ptr<VodiDUDModelServiceActor> vodidudModelService = nullptr;
  // Where the companion runtime installs its successor handler; none when unavailable.
  std::shared_ptr<CompanionSuccessorAttachmentRelay> companionSuccessorAttachmentRelay = nullptr;
  // The web searches of the web research tool; none when unavailable.
  std::shared_ptr<WebSearchExecuting> webSearch = nullptr;
};

// A record: what the composition root hands the agent runtime's composition, once.
struct AgentRuntimeCompositionInputs {
  std::string serviceBaseURL;  // the maker's model-service base, absolute
  CorvaneServiceEnvironment environment = CorvaneServiceEnvironment::production;
  // The service name of model-service authentication by signed token: the runtime then reaches the
  // model service through the responses relay. None for legacy header authentication (no relay).
  std::optional<std::string> relayServiceName;
  // The application's package: its resource directory (none when the package has none) and its root.
  struct Package {
    std::optional<std::filesystem::path> resourceRoot;
    std::filesystem::path root;
  };
  Package package;
  const platform::InformationDictionary* bundle = nullptr;        // required
  const platform::ApplicationLocations* fileManager = nullptr;    // required
  boost::asio::any_io_executor executor;                          // where the actors run
  foundation::Clock* clock = nullptr;                             // the bus's deadlines; required
  MacOSVadedAppServerProcess::Environment processEnvironment;     // the package check and the process's waits
  AgentRuntimeErrorReporter reportError;                          // required
  // The account's access tokens, which the bus signs the runtime in with; none: never signed in.
  std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider = nullptr;
  // How the tools' HTTP clients reach the model service.
  struct ModelServiceTransport {
    // A PEM bundle trusted (the stand-ins' test authority); none in the application.
    std::optional<std::string> certificateAuthorityFile = std::nullopt;
    // The application's transfer thread, which the clients share (one connection pool, name cache and
    // TLS session cache); none: each client makes its own.
    std::shared_ptr<platform::http::HttpTransferThread> transfers = nullptr;
  };
  ModelServiceTransport modelServiceTransport = {};
  // What the VodiDUD model service is built with. It routes through the relay, so it is composed only
  // with one; none: every thread uses the maker's service.
  std::optional<VodiDUDModelServiceDependencies> vodidudModelService = std::nullopt;
  // The process's one store of turn attributes; none: nothing is recorded or read back.
  std::shared_ptr<CorvaneTalvoTurnTelemetryStore> turnTelemetryStore = nullptr;
  // The account services model work is checked against; none: no check (a runtime without accounts).
  std::optional<AgentRuntimeCorvaneAccounts> corvaneAccounts = std::nullopt;
  // The desktop the desktop program tool works on, reached at the first native call of a program (its
  // catalog of application instructions is read from the resources here); none, or one that cannot be
  // reached (reported): the programs' native calls answer "unavailable".
  std::optional<ComputerProgramDesktopOptions> computerProgramDesktop = std::nullopt;
  // Where the turns' screen-capture prompts wait for the user's answer: the desktop programs raise them
  // and the bus hands them to the conversation pages. None: a capture without the permission fails.
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> screenCapturePrompts = nullptr;
  // What proves a companion's old window closed, handed to the companion runtime's successor handler;
  // none: every successor attachment call answers that the attachment is unavailable.
  std::shared_ptr<ComputerTargetWindowLivenessExecuting> targetWindowLiveness = nullptr;
  // What the web research and office tools are built with.
  struct ToolInputs {
    // The web search the web research tool sends its searches to in place of the model service's (tests
    // script their searches); none: the model service's. Its documents are read on the process's
    // blocking executor.
    std::shared_ptr<WebSearchExecuting> webSearch = nullptr;
    // How the web research tool fetches documents (tests reach their fixture hosts on the loopback).
    WebResearchLoaderOptions webResearchLoader = {};
    // The provider of "load_workspace_dependencies", which the application connects to its office tools;
    // none: the tool answers that it is unavailable.
    std::shared_ptr<AgentRuntimeDynamicToolDispatching> officeTools = nullptr;
  };
  ToolInputs tools = {};
};

AgentRuntimeCompositionResult composeAgentRuntime(AgentRuntimeCompositionInputs inputs);

// Where the composed relay's diagnostic evidence goes: one relay failure report each, for the
// crash-report service.
MacOSResponsesRelayDiagnostics::Handler composedRelayDiagnosticHandler();

// The preparation run before each launch: writes the runtime's model catalog file from the packaged
// catalog loaded at composition (agentModelCatalogInvalid or agentModelCatalogWriteFailed otherwise), on
// the blocking executor.
boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> prepareAgentModelCatalog(
    MacOSVadedCorvaneAgentModelCatalogPreparation preparation, CorvaneModelInfoCatalog catalog,
    foundation::BlockingExecutor& blocking);

// The personal instructions of the runtime home: none when "AGENTS.override.md" exists there, else
// the text of "AGENTS.md" as read, or none when it cannot be read or is not UTF-8 (the personalization
// store's reading rule, with the 16 MiB bound of a thread's params).
std::optional<std::string> readPersonalInstructions(const std::filesystem::path& vadedHome);
// The same read on the blocking executor, for the bus's strand.
boost::asio::awaitable<std::optional<std::string>> readPersonalInstructionsOn(foundation::BlockingExecutor& blocking,
                                                                            std::filesystem::path vadedHome);

// The host identity text followed by the required-skill block of each loaded set, in kind order,
// joined with two line feeds.
std::string composeDeveloperInstructions(std::string_view hostIdentity,
                                         const std::vector<AgentRuntimeFixedInstructions>& loaded);

}  // namespace wayfern
