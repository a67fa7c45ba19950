#include "app/agent_tools/office_tools/registration/office_skill_choices.hpp"

#include <algorithm>
#include <string>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/office_tools/registration/office_plugin_identity.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"

namespace wayfern {

std::filesystem::path officeSkillVersionFolder(std::string_view skillPath) {
  return std::filesystem::path(skillPath).parent_path().parent_path().parent_path();
}

boost::asio::awaitable<std::expected<void, OfficeToolsInstallationFailure>> carryOverOfficeSkillChoices(
    const std::vector<AgentExtensionSkill>& skills, AgentExtensionSettingsHandle& extensions) {
  for (const auto name : kOfficeSkillNames) {
    const auto qualified = officeSkillQualifiedName(name);
    const auto skill = std::ranges::find(skills, qualified, &AgentExtensionSkill::name);
    if (skill == skills.end()) continue;
    const auto versionFolder = officeSkillVersionFolder(skill->path);
    const auto version = versionFolder.filename().string();
    if (version == kOfficeToolsPluginVersion) continue;
    if (std::ranges::find(kPreviousOfficePluginVersions, version) == kPreviousOfficePluginVersions.end()) continue;
    const std::filesystem::path path(skill->path);
    const bool storeLayout = versionFolder.parent_path().filename() == kOfficePluginStoreFolder &&
                             path.filename() == kOfficeSkillFileName && path.parent_path().filename() == name;
    if (!storeLayout) {
      co_return std::unexpected(OfficeToolsInstallationFailure::registrationUnconfirmed({skill->path}));
    }
    const auto current = versionFolder.parent_path() / kOfficeToolsPluginVersion / "skills" / name / kOfficeSkillFileName;
    if (auto written = co_await extensions.writeSkillConfiguration(current.string(), skill->enabled); !written) {
      co_return std::unexpected(OfficeToolsInstallationFailure::fromError(std::move(written.error())));
    }
  }
  co_return std::expected<void, OfficeToolsInstallationFailure>();
}

}  // namespace wayfern
