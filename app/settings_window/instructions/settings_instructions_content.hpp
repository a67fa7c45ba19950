#pragma once
// What the personal instructions section shows, worked out from the instructions handle: whether the
// editor shows, whether Save is enabled, and the status row (nothing, the saved note, or a failure
// message with Reload beside it). Texts are localization keys. Pure.
#include <string_view>

#include "app/agent_tools/personalization/agent_personalization_failure.hpp"

namespace wayfern {

class AgentPersonalizationInstructionsHandle;

struct SettingsInstructionsContent {
  enum class Status { nothing, saved, failure };

  bool showsEditor = false;  // once the file was read
  bool saveEnabled = false;
  Status status = Status::nothing;
  std::string_view failureMessageKey;  // of `Status::failure`; Reload shows beside it

  // `isSaving`: a save runs, so Save stays disabled until it ends.
  static SettingsInstructionsContent make(const AgentPersonalizationInstructionsHandle& handle, bool isSaving);
  friend bool operator==(const SettingsInstructionsContent&, const SettingsInstructionsContent&) = default;
};

// "settings.personalization.instructions.failed", ".tooLarge", ".conflict" or ".overridden".
std::string_view settingsInstructionsFailureMessageKey(AgentPersonalizationFailure failure);

}  // namespace wayfern
