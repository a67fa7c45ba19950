#pragma once
// What the agent runtime bus is composed with: its supervisor and clock, the application's tools, the
// account, the model-service routes and records, and the stores it shares with the conversations.
// AgentRuntimeBus::create checks the required ones.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/account/corvane_access_token_providing.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_shares.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/agent_runtime_error_report.hpp"
#include "app/agent_runtime/bus/media_recovery/agent_media_recovery_relay.hpp"
#include "app/agent_runtime/bus/telemetry/corvane_talvo_turn_telemetry_store.hpp"
#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/agent_runtime/infrastructure/model_services/vodidud_model_service.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "app/image_references/image_generation_reference_authorizing.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"
#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// A record: the bus's collaborators, handed over once at its creation.
struct AgentRuntimeBusDependencies {
  std::shared_ptr<AgentRuntimeSupervisor> supervisor;
  foundation::Clock* clock = nullptr;  // required; outlives the bus
  // Sent with new threads; never empty.
  std::string developerInstructions;
  // Where failed requests and runtime failures are reported; required.
  AgentRuntimeErrorReporter reportError;
  // The application's own tools: the dispatcher that answers their calls and their descriptions for
  // the runtime, both or neither. The descriptions are declared with every new thread, in order.
  std::shared_ptr<AgentRuntimeDynamicToolDispatching> dynamicToolDispatcher = {};
  std::vector<VadedJSONValue> dynamicToolSpecs = {};
  // The account's access tokens, pushed to the runtime while it runs; none: the runtime is never
  // signed in.
  std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider = {};
  // Model work (turns, steers, queued turns, media recovery) is sent only for a signed-in account,
  // and a turn the maker's service refused for an account reason refreshes the account. None: the
  // bus was composed without the account, which it then never asks.
  std::optional<AgentRuntimeCorvaneAccounts> corvaneAccounts = std::nullopt;
  // The route the user selected for new conversations; none: every thread uses the maker's service.
  std::shared_ptr<VodiDUDModelService> modelServices = {};
  // The attributes recorded for earlier turns; none: nothing was recorded.
  std::shared_ptr<CorvaneTalvoTurnTelemetryStore> turnTelemetryStore = {};

  // The stores and prompts the bus hands to the conversation items.
  AgentRuntimeBusConversationShares conversationShares = {};
  // Pins down the local images of turns; absent in configurations without image generation.
  std::shared_ptr<ImageGenerationReferenceAuthorizing> imageGenerationReferenceAuthorizer = nullptr;
  // What the source window of a turn tells the model about its application; none: the package's
  // descriptions could not be loaded, and a source window names its application only.
  std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions = std::nullopt;
  // The vision route a turn uses when its start chose none of its own.
  std::optional<ComputerVisionServiceSelection> visionServiceSelection = std::nullopt;
  // The user's personal instructions as they stand now, read off the strand; absent, or nothing
  // returned: no thread is prewarmed or adopted.
  std::function<boost::asio::awaitable<std::optional<std::string>>()> personalizationSnapshot = {};
  // The responses relay's recovery scopes; absent (no relay, or one without a recovery media
  // directory): a turn refused for its media is never recovered.
  std::shared_ptr<AgentMediaRecoveryRelay> mediaRecoveryRelay = {};
};

}  // namespace wayfern
