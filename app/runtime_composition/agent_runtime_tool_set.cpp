#include "app/runtime_composition/agent_runtime_tool_set.hpp"

#include <string>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_unavailable_dynamic_tool_executor.hpp"
#include "app/agent_tools/companion_successor/companion_successor_attachment_relay.hpp"
#include "app/agent_tools/companion_successor/companion_successor_dynamic_tool_dispatcher.hpp"
#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"
#include "app/agent_tools/image_generation/tool/image_generation_dynamic_tool_dispatcher.hpp"
#include "app/agent_tools/watch/macos_watch_wait_executor.hpp"
#include "app/agent_tools/watch/watch_dynamic_tool_dispatcher.hpp"
#include "app/agent_tools/web_research_tool/macos_web_search_executor.hpp"
#include "app/agent_tools/web_research_tool/web_search_dynamic_tool_dispatcher.hpp"
#include "app/computer_use/program_tool/computer_program_tool_description.hpp"

namespace wayfern {

AgentRuntimeToolSet composeAgentRuntimeToolSet(const std::set<AgentRuntimeFixedInstructions::Kind>& loadedKinds,
                                               std::shared_ptr<AgentRuntimeDynamicToolDispatching> computerProgram,
                                               AgentRuntimeImageGenerationParts imageGeneration,
                                               foundation::Clock& clock, const boost::asio::any_io_executor& executor,
                                               std::shared_ptr<ComputerTargetWindowLivenessExecuting> targetWindowLiveness,
                                               const AgentRuntimeModelServiceAccess& modelService,
                                               AgentRuntimeWebResearchInputs webResearch,
                                               std::shared_ptr<AgentRuntimeDynamicToolDispatching> officeTools) {
  using Kind = AgentRuntimeFixedInstructions::Kind;
  const auto unavailable = std::make_shared<AgentRuntimeUnavailableDynamicToolExecutor>();
  AgentRuntimeToolSet tools;
  const auto add = [&](std::optional<std::string_view> toolNamespace, std::string_view tool,
                       const VadedJSONValue& toolDescription) {
    tools.dispatchers.push_back(std::make_shared<AgentRuntimeNamedDynamicToolDispatcher>(
        toolNamespace ? std::optional<std::string>(*toolNamespace) : std::nullopt, std::string(tool), unavailable));
    tools.descriptions.push_back(toolDescription);
  };
  // A provider of our own and the descriptions it offers the runtime.
  const auto offer = [&](std::shared_ptr<AgentRuntimeDynamicToolDispatching> dispatcher,
                         std::vector<VadedJSONValue> descriptions) {
    tools.dispatchers.push_back(std::move(dispatcher));
    for (auto& description : descriptions) tools.descriptions.push_back(std::move(description));
  };
  if (loadedKinds.contains(Kind::computer) && computerProgram) {
    tools.dispatchers.push_back(std::move(computerProgram));
    tools.descriptions.push_back(computerProgramToolDescription());
  }
  auto searchSession = MacOSWebSearchExecutor::sessionConfiguration();
  searchSession.certificateAuthorityFile = modelService.certificateAuthorityFile;
  searchSession.transfers = modelService.transfers;
  tools.webSearch = std::make_shared<MacOSWebSearchExecutor>(executor, modelService.baseURL, modelService.authentication,
                                                             modelService.accessTokenProvider, std::move(searchSession));
  WebResearchRunExecutorOptions options;
  options.loader = std::move(webResearch.loader);
  auto search = webResearch.search ? std::move(webResearch.search) : tools.webSearch;
  offer(std::make_shared<WebSearchDynamicToolDispatcher>(std::make_shared<WebResearchRunExecutor>(
            executor, std::move(search), webResearch.readers, std::move(options))),
        WebSearchDynamicToolDispatcher::toolSpecification());
  offer(std::make_shared<ImageGenerationDynamicToolDispatcher>(std::move(imageGeneration.executor),
                                                               std::move(imageGeneration.referenceAuthorizer)),
        ImageGenerationDynamicToolDispatcher::toolSpecification());
  if (loadedKinds.contains(Kind::watch)) {
    offer(std::make_shared<WatchDynamicToolDispatcher>(
              std::make_shared<MacOSWatchWaitExecutor>(MacOSWatchWaitExecutor::continuousSleep(clock))),
          WatchDynamicToolDispatcher::toolSpecification());
  }
  tools.companionSuccessorAttachmentRelay =
      std::make_shared<CompanionSuccessorAttachmentRelay>(executor, std::move(targetWindowLiveness));
  offer(std::make_shared<CompanionSuccessorDynamicToolDispatcher>(tools.companionSuccessorAttachmentRelay),
        CompanionSuccessorDynamicToolDispatcher::toolSpecification());
  if (officeTools) {
    offer(std::move(officeTools), {officeToolsDescription()});
  } else {
    add(std::nullopt, kOfficeToolsTool, officeToolsDescription());
  }
  return tools;
}

}  // namespace wayfern
