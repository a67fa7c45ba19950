#pragma once
// The user's per-skill choices carried from an earlier version of the office plugin to the current one:
// written where the agent runtime will place the current version's skill, so that (typically) a skill
// the user disabled stays disabled from the new version's first load.
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"

namespace wayfern {

class AgentExtensionSettingsHandle;

// The version folder of a skill listed at "<store>/office-tools/<version>/skills/<name>/SKILL.md".
std::filesystem::path officeSkillVersionFolder(std::string_view skillPath);

// For each office skill listed at an earlier version: its enabled flag, written for the current version.
boost::asio::awaitable<std::expected<void, OfficeToolsInstallationFailure>> carryOverOfficeSkillChoices(
    const std::vector<AgentExtensionSkill>& skills, AgentExtensionSettingsHandle& extensions);

}  // namespace wayfern
