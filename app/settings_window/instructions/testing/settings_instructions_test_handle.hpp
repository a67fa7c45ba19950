#pragma once
// For the personal instructions tests: the real instructions handle over an agent home of the test's
// own, with a short wait for another writer's lock and no failure reports.
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/agent_tools/extensions/personalization/agent_personalization_instructions_handle.hpp"

namespace wayfern::testing {

inline std::shared_ptr<AgentPersonalizationInstructionsHandle> settingsInstructionsTestHandle(
    foundation::BlockingExecutor& blocking, const std::filesystem::path& home) {
  return std::make_shared<AgentPersonalizationInstructionsHandle>(AgentPersonalizationInstructionsHandle::Dependencies{
      .blocking = &blocking,
      .vadedHomeURL = home,
      .reportFailure = [](const AgentPersonalizationError&, std::string_view) {},
      .lockWait = std::chrono::milliseconds(200)});
}

}  // namespace wayfern::testing
