#pragma once
// The agent runtime's answers to the memory settings' configuration read and write. Each parse takes the
// whole answer or fails with one failure; a Boolean is only ever a JSON boolean, texts compare exactly,
// and file paths compare standardised ("." and ".." segments and repeated separators do not matter).
#include <expected>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/extensions/memory/agent_memory_settings_failure.hpp"
#include "app/agent_tools/extensions/memory/agent_memory_settings_snapshot.hpp"

namespace wayfern {

// The answer of "config/read" with layers: both settings from the effective "config", the file and
// version from the first user layer, which must name `expectedFile` (the agent home's "config.toml").
// responseInvalid "ConfigRead", userLayerUnavailable or unexpectedConfigFile otherwise.
std::expected<AgentMemorySettingsSnapshot, AgentMemorySettingsFailure> parseMemorySettingsSnapshot(
    const VadedJSONValue& answer, std::string_view expectedFile);

// The answer of "config/batchWrite" for `writtenFile`: true when the write was overridden ("okOverridden"),
// false when it took effect ("ok"); responseInvalid "ConfigWrite" otherwise.
std::expected<bool, AgentMemorySettingsFailure> parseMemoryConfigWriteStatus(const VadedJSONValue& answer,
                                                                             std::string_view writtenFile);

}  // namespace wayfern
