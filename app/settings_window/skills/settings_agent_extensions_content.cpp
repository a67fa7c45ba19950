#include "app/settings_window/skills/settings_agent_extensions_content.hpp"

namespace wayfern {

SettingsText settingsSkillScopeText(const AgentExtensionSkillScope& scope) {
  switch (scope.kind) {
    case AgentExtensionSkillScope::Kind::user: return kSettingsExtensionsSkillsScopeUser;
    case AgentExtensionSkillScope::Kind::repository: return kSettingsExtensionsSkillsScopeRepository;
    case AgentExtensionSkillScope::Kind::system: return kSettingsExtensionsSkillsScopeSystem;
    case AgentExtensionSkillScope::Kind::administrator: return kSettingsExtensionsSkillsScopeAdministrator;
    case AgentExtensionSkillScope::Kind::unknown: return kSettingsExtensionsSkillsScopeUnknown;
  }
  return kSettingsExtensionsSkillsScopeUnknown;
}

SettingsAgentExtensionsContent SettingsAgentExtensionsContent::make(const AgentExtensionSettingsHandle& handle,
                                                                    bool isRuntimeReady) {
  SettingsAgentExtensionsContent content;
  content.showsPageFailure = isRuntimeReady && handle.phase().kind == AgentExtensionSettingsPhase::Case::failed;
  content.showsOperationFailure = handle.operationFailure().has_value();

  SettingsSkillsContent& skills = content.skills;
  skills.showsFailureRow = handle.skillsFailure().has_value();
  skills.refreshEnabled = !handle.skillsLoading();
  if (!handle.skills().empty() || skills.showsFailureRow) {
    skills.body = SettingsSkillsContent::Body::rows;
    for (const auto& skill : handle.skills()) {
      skills.rows.push_back({skill, settingsSkillScopeText(skill.scope), handle.pendingSkillPaths().contains(skill.path)});
    }
  } else {
    skills.body = handle.skillsLoading() ? SettingsSkillsContent::Body::loading : SettingsSkillsContent::Body::empty;
  }
  return content;
}

}  // namespace wayfern
