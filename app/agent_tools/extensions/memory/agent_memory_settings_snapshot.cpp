#include "app/agent_tools/extensions/memory/agent_memory_settings_snapshot.hpp"

namespace wayfern {

std::string_view memorySettingsKeyPath(AgentMemorySettingsKey key) {
  return key == AgentMemorySettingsKey::memories ? "features.memories" : "memories.disable_on_external_context";
}

}  // namespace wayfern
