#include "app/agent_runtime/infrastructure/composition/agent_runtime_tool_set.hpp"

#include <string>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_unavailable_dynamic_tool_executor.hpp"
#include "app/agent_tools/dynamic_tools/agent_tool_specifications.hpp"
#include "app/computer_use/program_tool/computer_program_tool_specification.hpp"

namespace wayfern {

AgentRuntimeToolSet composeAgentRuntimeToolSet(const std::set<AgentRuntimeFixedInstructions::Kind>& loadedKinds) {
  using Kind = AgentRuntimeFixedInstructions::Kind;
  const auto unavailable = std::make_shared<AgentRuntimeUnavailableDynamicToolExecutor>();
  AgentRuntimeToolSet tools;
  const auto add = [&](std::optional<std::string_view> toolNamespace, std::string_view tool,
                       const VadedJSONValue& specification) {
    tools.dispatchers.push_back(std::make_shared<AgentRuntimeNamedDynamicToolDispatcher>(
        toolNamespace ? std::optional<std::string>(*toolNamespace) : std::nullopt, std::string(tool), unavailable));
    tools.specifications.push_back(specification);
  };
  if (loadedKinds.contains(Kind::computer)) {
    add(kComputerProgramNamespace, kComputerProgramTool, computerProgramToolSpecification());
  }
  add(kWebResearchNamespace, kWebResearchTool, webResearchToolSpecification());
  add(std::nullopt, kImageGenerationTool, imageGenerationToolSpecification());
  if (loadedKinds.contains(Kind::watch)) add(kWatchNamespace, kWatchTool, watchToolSpecification());
  add(std::nullopt, kCompanionSuccessorTool, companionSuccessorToolSpecification());
  add(std::nullopt, kOfficeToolsTool, officeToolsSpecification());
  return tools;
}

}  // namespace wayfern
