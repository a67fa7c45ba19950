// The runtime's catalogues read for the page: models, permission profiles, configuration and its
// requirements, skills and plugins of the conversation's workspace, apps and MCP server status, and the
// plugin read and install requests. The workspace and the thread are the application's to name.
#include <string>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_plugin_params.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/conversation/commands/dispatch/conversation_runtime_request.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;

AgentRuntimeMethod catalogueMethod(Kind kind) {
  switch (kind) {
    case Kind::modelList: return AgentRuntimeMethod::modelList;
    case Kind::permissionProfileList: return AgentRuntimeMethod::permissionProfileList;
    case Kind::configReadForCurrentWorkspace: return AgentRuntimeMethod::configRead;
    case Kind::configRequirementsRead: return AgentRuntimeMethod::configRequirementsRead;
    case Kind::skillsListForCurrentWorkspace: return AgentRuntimeMethod::skillsList;
    case Kind::pluginListForCurrentWorkspace: return AgentRuntimeMethod::pluginList;
    case Kind::pluginRead: return AgentRuntimeMethod::pluginRead;
    case Kind::pluginInstall: return AgentRuntimeMethod::pluginInstall;
    case Kind::appsList: return AgentRuntimeMethod::appList;
    default: return AgentRuntimeMethod::mcpServerStatusList;
  }
}

using CatalogueParams = std::expected<VadedJSONValue, ConversationWebItemFailure>;

std::unexpected<ConversationWebItemFailure> catalogueParamsFailure(AgentRuntimeMethod method,
                                                                   AgentRuntimePayloadFailure failure) {
  return std::unexpected(ConversationWebItemFailure::runtime(AgentRuntimeBusFailure::invalidPayload(method, failure)));
}

// "skills/list": the page's object, which may not choose the directories, plus the workspace.
CatalogueParams skillsListParams(VadedJSONValue params,
                                                                           const std::string& workspace) {
  constexpr auto method = AgentRuntimeMethod::skillsList;
  auto* object = params.ifObject();
  if (!object) return catalogueParamsFailure(method, AgentRuntimePayloadFailure::expectedObject());
  if (object->contains("cwds")) {
    return catalogueParamsFailure(method, AgentRuntimePayloadFailure::workspaceDirectoriesMustBeHostOwned());
  }
  object->insert_or_assign("cwds", VadedJSONArray{workspace});
  return params;
}

// "plugin/list": the page chooses only whether to fetch again.
CatalogueParams pluginListParams(const VadedJSONValue& params,
                                                                           const std::string& workspace) {
  const auto* object = params.ifObject();
  const auto* refetch = object && object->size() == 1 ? params.find("forceRefetch") : nullptr;
  const auto* force = refetch ? refetch->ifBool() : nullptr;
  if (!force) {
    return catalogueParamsFailure(AgentRuntimeMethod::pluginList, AgentRuntimePayloadFailure::invalidResourceName());
  }
  return VadedJSONValue(VadedJSONObject{
      {"cwds", VadedJSONArray{workspace}}, {"forceRefetch", *force}, {"marketplaceKinds", nullptr}});
}

// "app/list" and "mcpServerStatus/list": the page's object plus the item's thread, when it has one.
CatalogueParams optionalThreadParams(VadedJSONValue params,
                                                                               AgentRuntimeMethod method,
                                                                               const std::optional<ThreadID>& threadID) {
  auto classified = classifyHostOwnedThreadParams(std::move(params), method);
  if (!classified) return std::unexpected(ConversationWebItemFailure::runtime(classified.error()));
  if (threadID) classified->ifObject()->insert_or_assign("threadId", threadID->rawValue());
  return std::move(*classified);
}

boost::asio::awaitable<ConversationRuntimeOutcome> sendCatalogueRequest(const ConversationRuntimeRequest& request,
                                                                        AgentRuntimeMethod method,
                                                                        VadedJSONValue params,
                                                                        std::optional<ThreadID> boundThread) {
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  const auto bus = busInterfaceOf<AgentRuntimeBusRequests>(request.bus);
  auto sending = bus->sendCommand(method, std::move(params), request.channelID, std::move(boundThread),
                                  request.deadline, std::nullopt);
  co_return runtimeOutcome(co_await std::move(sending));
}

}  // namespace

boost::asio::awaitable<ConversationRuntimeOutcome> runCatalogueCommand(ConversationRuntimeRequest request) {
  const auto kind = request.command.kind;
  const auto method = catalogueMethod(kind);
  auto params = std::move(request.command.params);

  switch (kind) {
    case Kind::modelList:
    case Kind::permissionProfileList: {
      auto classified = classifyHostOwnedThreadParams(std::move(params), method);
      if (!classified) co_return std::unexpected(ConversationWebItemFailure::runtime(classified.error()));
      co_return co_await sendCatalogueRequest(request, method, std::move(*classified), std::nullopt);
    }
    case Kind::configRequirementsRead: {
      const auto bus = busInterfaceOf<AgentRuntimeBusRequests>(request.bus);
      auto reading = bus->readConfigRequirements(request.channelID, request.deadline);
      co_return runtimeOutcome(co_await std::move(reading));
    }
    case Kind::pluginRead:
    case Kind::pluginInstall: {
      auto canonical = pluginInstallParams(params, method);
      if (!canonical) co_return std::unexpected(ConversationWebItemFailure::runtime(canonical.error()));
      co_return co_await sendCatalogueRequest(request, method, std::move(*canonical), std::nullopt);
    }
    case Kind::appsList:
    case Kind::mcpServerStatusList: {
      auto withThread = optionalThreadParams(std::move(params), method, request.threadID);
      if (!withThread) co_return std::unexpected(std::move(withThread.error()));
      // Only the status list is routed to the thread; the apps are the runtime's, whatever the thread.
      auto bound = kind == Kind::mcpServerStatusList ? request.threadID : std::nullopt;
      co_return co_await sendCatalogueRequest(request, method, std::move(*withThread), std::move(bound));
    }
    default:
      break;
  }

  // The workspace kinds: the workspace is resolved before the page's params are looked at.
  auto workspace = co_await request.item->resolveWorkspace(request.bus, request.channelID, request.deadline);
  if (!workspace) co_return std::unexpected(std::move(workspace.error()));
  const auto path = workspace->string();
  if (kind == Kind::configReadForCurrentWorkspace) {
    VadedJSONValue configParams(VadedJSONObject{{"includeLayers", false}, {"cwd", path}});
    co_return co_await sendCatalogueRequest(request, method, std::move(configParams), std::nullopt);
  }
  auto built = kind == Kind::skillsListForCurrentWorkspace ? skillsListParams(std::move(params), path)
                                                           : pluginListParams(params, path);
  if (!built) co_return std::unexpected(std::move(built.error()));
  auto outcome = co_await sendCatalogueRequest(request, method, std::move(*built), std::nullopt);
  // The page shows the list as the settings do: without the built-in skills of our own workflows.
  if (outcome && kind == Kind::skillsListForCurrentWorkspace) {
    *outcome = AgentExtensionSettingsResponseParser::removeHiddenSkills(*outcome);
  }
  co_return outcome;
}

}  // namespace wayfern
