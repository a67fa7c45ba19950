#pragma once
// What the memory page shows below the personal instructions, worked out from the memory settings
// handle and whether the agent runtime is ready: the memory section (nothing, the loading card, the
// load-failure card, or the settings card with the update-failure card under it) and the reset result
// card. Texts are localization keys. Pure.
#include <optional>
#include <string_view>

#include "app/agent_tools/extensions/memory/agent_memory_settings_handle.hpp"

namespace wayfern {

struct SettingsMemorySettingsCard {
  bool isEnabled = false;              // the memories switch
  bool allowsExternalContext = false;  // the external-context switch
  bool isCardEnabled = false;          // the whole card: only while the settings are read
  bool controlsEnabled = false;        // both switches and the reset button: no operation pending
  std::optional<AgentMemorySettingsOperation> progressRow;  // the row showing the progress indicator
  friend bool operator==(const SettingsMemorySettingsCard&, const SettingsMemorySettingsCard&) = default;
};

struct SettingsMemoryUpdateFailureCard {
  std::string_view textKey;  // "settings.memory.outcomeUnknown" or "settings.memory.updateFailed"
  bool refreshEnabled = true;
  friend bool operator==(const SettingsMemoryUpdateFailureCard&, const SettingsMemoryUpdateFailureCard&) = default;
};

struct SettingsMemoryContent {
  enum class Section { nothing, loading, loadFailure, settings };
  enum class ResetResult { nothing, failed, succeeded };

  Section section = Section::nothing;
  std::optional<SettingsMemorySettingsCard> settingsCard;              // of `Section::settings`
  std::optional<SettingsMemoryUpdateFailureCard> updateFailureCard;    // under the settings card
  ResetResult resetResult = ResetResult::nothing;
  std::string_view resetResultKey;  // "settings.memory.reset.unknown", ".failed" or ".succeeded"

  static SettingsMemoryContent make(const AgentMemorySettingsHandle& handle, bool isRuntimeReady);
  friend bool operator==(const SettingsMemoryContent&, const SettingsMemoryContent&) = default;
};

}  // namespace wayfern
