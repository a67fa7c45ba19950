#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wayfern {
namespace {

using enum AgentRuntimeServerRequestMethod;

TEST(AgentRuntimeServerRequestMethodTest, EveryCaseHasItsWireNameAndReadsBackFromIt) {
  const std::vector<std::pair<AgentRuntimeServerRequestMethod, std::string>> expected{
      {commandExecutionApproval, "item/commandExecution/requestApproval"},
      {fileChangeApproval, "item/fileChange/requestApproval"},
      {toolUserInput, "item/tool/requestUserInput"},
      {mcpElicitation, "mcpServer/elicitation/request"},
      {permissionsApproval, "item/permissions/requestApproval"},
  };
  ASSERT_EQ(allAgentRuntimeServerRequestMethods().size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const auto& [method, wire] = expected[index];
    SCOPED_TRACE(wire);
    EXPECT_EQ(allAgentRuntimeServerRequestMethods()[index], method);
    EXPECT_EQ(wireName(method), wire);
    EXPECT_EQ(agentRuntimeServerRequestMethodFromWireName(wire), method);
  }
}

TEST(AgentRuntimeServerRequestMethodTest, OtherTextsGiveNoCase) {
  for (std::string_view text :
       {"", "item/tool/call", "Item/fileChange/requestApproval", "item/filechange/requestapproval",
        "item/fileChange/requestApproval ", "mcpServer/elicitation", "thread/start"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(agentRuntimeServerRequestMethodFromWireName(text), std::nullopt);
  }
}

}  // namespace
}  // namespace wayfern
