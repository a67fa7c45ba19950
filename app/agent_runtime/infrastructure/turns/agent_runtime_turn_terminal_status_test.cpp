#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_terminal_status.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

TEST(TurnTerminalStatus, OnlyTheExactTerminalWireStringsMap) {
  struct Case {
    std::string wire;
    std::optional<AgentRuntimeTurnTerminalStatus> status;
  };
  const std::vector<Case> cases{
      {"completed", AgentRuntimeTurnTerminalStatus::completed},
      {"interrupted", AgentRuntimeTurnTerminalStatus::interrupted},
      {"failed", AgentRuntimeTurnTerminalStatus::failed},
      {"Completed", std::nullopt},
      {"inProgress", std::nullopt},
      {"", std::nullopt},
      {" failed", std::nullopt},
      {"failed\n", std::nullopt},
      {"cancelled", std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(agentRuntimeTurnTerminalStatusFromWire(testCase.wire), testCase.status) << '"' << testCase.wire << '"';
    if (testCase.status) {
      EXPECT_EQ(rawValue(*testCase.status), testCase.wire);
    }
  }
}

}  // namespace
}  // namespace wayfern
