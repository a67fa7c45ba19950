#pragma once
// What the skills and MCP servers page draws of its own, worked out from the extension settings handle
// and whether the agent runtime is ready: the page failure card, the operation failure card and the
// skills card's content (the failure row, then the rows, the loading indicator or the empty label).
// Texts are localization keys. Pure.
#include <vector>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

struct SettingsSkillRow {
  AgentExtensionSkill skill;  // as the handle holds it; the toggle shows its `enabled`
  SettingsText scopeText;
  bool isPending = false;  // a change runs: the row's indicator shows and its toggle is disabled
  friend bool operator==(const SettingsSkillRow&, const SettingsSkillRow&) = default;
};

struct SettingsSkillsContent {
  enum class Body { rows, loading, empty };

  bool showsFailureRow = false;
  bool refreshEnabled = true;  // the failure row's refresh button: no skills read runs
  Body body = Body::empty;
  std::vector<SettingsSkillRow> rows;  // of `Body::rows`, in the handle's order (none when the list is empty)
  friend bool operator==(const SettingsSkillsContent&, const SettingsSkillsContent&) = default;
};

struct SettingsAgentExtensionsContent {
  bool showsPageFailure = false;       // a failed full refresh while the runtime is ready
  bool showsOperationFailure = false;  // a failed user operation
  SettingsSkillsContent skills;

  static SettingsAgentExtensionsContent make(const AgentExtensionSettingsHandle& handle, bool isRuntimeReady);
  friend bool operator==(const SettingsAgentExtensionsContent&, const SettingsAgentExtensionsContent&) = default;
};

// The scope line of a skill; an unknown scope's own text is never shown.
SettingsText settingsSkillScopeText(const AgentExtensionSkillScope& scope);

}  // namespace wayfern
