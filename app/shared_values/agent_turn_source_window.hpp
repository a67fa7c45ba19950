#pragma once
// A window a turn came from, as stored and sent:
// {"windowID": <number>, "applicationDisplayName": "...", "bundleIdentifier": "..."}.
#include <cstdint>
#include <string>

#include "foundation/json/json_record.hpp"

namespace wayfern {

struct AgentTurnSourceWindow {
  std::uint32_t windowID = 0;
  std::string applicationDisplayName;
  std::string bundleIdentifier;
  friend bool operator==(const AgentTurnSourceWindow&, const AgentTurnSourceWindow&) = default;
};
FOUNDATION_JSON_RECORD(AgentTurnSourceWindow, windowID, applicationDisplayName, bundleIdentifier)



}  // namespace wayfern
