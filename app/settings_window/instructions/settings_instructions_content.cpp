#include "app/settings_window/instructions/settings_instructions_content.hpp"

#include "app/agent_tools/extensions/personalization/agent_personalization_instructions_handle.hpp"

namespace wayfern {

std::string_view settingsInstructionsFailureMessageKey(AgentPersonalizationFailure failure) {
  switch (failure) {
    case AgentPersonalizationFailure::tooLarge:
      return "settings.personalization.instructions.tooLarge";
    case AgentPersonalizationFailure::conflict:
      return "settings.personalization.instructions.conflict";
    case AgentPersonalizationFailure::overridden:
      return "settings.personalization.instructions.overridden";
    case AgentPersonalizationFailure::unavailable:
    case AgentPersonalizationFailure::io:
    case AgentPersonalizationFailure::invalidText:
      break;
  }
  return "settings.personalization.instructions.failed";
}

SettingsInstructionsContent SettingsInstructionsContent::make(const AgentPersonalizationInstructionsHandle& handle,
                                                              bool isSaving) {
  SettingsInstructionsContent content;
  content.showsEditor = handle.saved().has_value();
  content.saveEnabled = handle.canSave() && !isSaving;
  if (const auto& failure = handle.failure()) {
    content.status = Status::failure;
    content.failureMessageKey = settingsInstructionsFailureMessageKey(*failure);
  } else if (handle.didSave() && !handle.hasUnsavedChanges()) {
    content.status = Status::saved;
  }
  return content;
}

}  // namespace wayfern
