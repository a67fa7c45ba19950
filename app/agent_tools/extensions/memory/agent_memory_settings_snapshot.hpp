#pragma once
// The two memory settings as the agent runtime's configuration has them, with what the next write of
// them must name: the user configuration file and the version of its layer at the read.
#include <string>
#include <string_view>

namespace wayfern {

struct AgentMemorySettingsSnapshot {
  bool isEnabled = false;              // effective "features.memories"
  bool allowsExternalContext = true;   // not the effective "memories.disable_on_external_context"
  std::string userConfigFilePath;      // absolute, standardised "config.toml" of the agent home
  std::string expectedVersion;         // never empty
  friend bool operator==(const AgentMemorySettingsSnapshot&, const AgentMemorySettingsSnapshot&) = default;
};

// The change or reset that runs.
enum class AgentMemorySettingsOperation { enabled, externalContext, reset };

// Which configuration key a change writes.
enum class AgentMemorySettingsKey { memories, disableOnExternalContext };

// "features.memories" or "memories.disable_on_external_context".
std::string_view memorySettingsKeyPath(AgentMemorySettingsKey key);

}  // namespace wayfern
