#include "app/agent_tools/extensions/failures/agent_mcp_configuration_validation_failure.hpp"

namespace wayfern {

std::string code(AgentMcpConfigurationValidationFailure failure) {
  std::string name(foundation::caseName(failure));
  name.front() = static_cast<char>(name.front() - 'a' + 'A');
  return "mcpConfiguration" + name;
}

}  // namespace wayfern
