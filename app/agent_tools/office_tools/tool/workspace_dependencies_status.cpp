#include "app/agent_tools/office_tools/tool/workspace_dependencies_status.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/registration/office_plugin_identity.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"

namespace wayfern {

namespace {

using Case = OfficeToolsInstallationPhase::Case;

constexpr std::string_view kRunningText =
    "Background preparation is still running. Continue independent work or explicitly query the state later. No "
    "document operation has started.";
constexpr std::string_view kFailureText =
    "Inspect the failure. Office Tools can be retried explicitly in Settings > Extensions. This query does not "
    "retry preparation.";
constexpr std::string_view kSettingsText =
    "Inspect Office Tools in Settings > Extensions. This query does not start or resume preparation.";
constexpr std::string_view kReadyText =
    "Read the matching enabled Skill, resolve bundled paths with the launcher, then explicitly choose the document "
    "operation. Prepare a private task workspace with the launcher before importing Node modules. Do not write into "
    "the shared runtime or plugin.";

std::string pathText(const std::filesystem::path& path) { return path.string(); }

bool skillEnabled(const std::vector<AgentExtensionSkill>& skills, std::string_view name) {
  const auto qualified = officeSkillQualifiedName(name);
  return std::ranges::any_of(skills, [&](const AgentExtensionSkill& skill) {
    return skill.name == qualified && skill.enabled;
  });
}

VadedJSONValue readyObject(const MacOSOfficeToolsInstallation& installation,
                           const std::vector<AgentExtensionSkill>& skills) {
  const auto& plugin = installation.pluginRoot;
  const auto dependencies = installation.runtimeRoot / "runtime" / "dependencies";
  VadedJSONArray skillEntries;
  for (const auto name : kOfficeSkillNames) {
    skillEntries.push_back(VadedJSONObject{{"name", std::string(name)},
                                           {"enabled", skillEnabled(skills, name)},
                                           {"path", pathText(plugin / "skills" / name / kOfficeSkillFileName)}});
  }
  return VadedJSONObject{{"status", "available"},
                         {"version", std::string(kOfficeToolsReleaseVersion)},
                         {"runtimeRoot", pathText(installation.runtimeRoot)},
                         {"launcher", pathText(plugin / "bin" / "office-tools")},
                         {"pluginVersion", std::string(kOfficeToolsPluginVersion)},
                         {"fontConfiguration", pathText(plugin / "fontconfig" / "fonts.conf")},
                         {"nodeExecutable", pathText(dependencies / "node" / "bin" / "node")},
                         {"nodeModulesPath", pathText(dependencies / "node" / "node_modules")},
                         {"pythonExecutable", pathText(dependencies / "python" / "bin" / "python3")},
                         {"binOverridePath", pathText(dependencies / "bin" / "override")},
                         {"skills", std::move(skillEntries)},
                         {"nextStep", kReadyText},
                         {"decisionRequired", false}};
}

VadedJSONValue progressValue(const OfficeToolsInstallationPhase& phase) {
  if (phase.kind == Case::registering) return VadedJSONObject{{"stage", "registering"}};
  if (phase.kind != Case::preparing) return nullptr;
  const auto stage = std::string(foundation::caseName(phase.progress.kind));
  if (phase.progress.kind != MacOSOfficeToolsProgress::Case::downloading) return VadedJSONObject{{"stage", stage}};
  // The expected size comes with the build's release settings; a build whose settings do not read has none.
  const auto settings = officeToolsReleaseSettings();
  return VadedJSONObject{{"stage", stage},
                         {"receivedBytes", static_cast<long long>(phase.progress.received)},
                         {"totalBytes", settings ? VadedJSONValue(static_cast<long long>(settings->archiveSize))
                                                 : VadedJSONValue(nullptr)}};
}

WorkspaceDependenciesAnswer unavailable(std::string_view error) {
  return {VadedJSONObject{{"status", "unavailable"},
                          {"error", error},
                          {"nextStep", kSettingsText},
                          {"decisionRequired", true}},
          false};
}

}  // namespace

WorkspaceDependenciesAnswer workspaceDependenciesStatus(const OfficeToolsInstallationHandle& handle,
                                                        const std::vector<AgentExtensionSkill>& skills) {
  if (handle.isStopping()) {
    return {VadedJSONObject{{"error", "applicationTerminating"}, {"decisionRequired", true}}, false};
  }
  const auto& phase = handle.phase();
  switch (phase.kind) {
    case Case::installed:
      if (handle.installation()) return {readyObject(*handle.installation(), skills), true};
      return unavailable("officeToolsInstallationNotConfirmed");
    case Case::preparing:
    case Case::registering:
      return {VadedJSONObject{{"status", "preparing"},
                              {"progress", progressValue(phase)},
                              {"nextStep", kRunningText},
                              {"decisionRequired", true}},
              false};
    case Case::failed:
      return {VadedJSONObject{{"status", "failed"},
                              {"error", phase.failure ? phase.failure->jsonValue() : VadedJSONValue(nullptr)},
                              {"nextStep", kFailureText},
                              {"decisionRequired", true}},
              false};
    case Case::cancelled:
      return unavailable("officeToolsInstallationCancelled");
    case Case::available:
      break;
  }
  return unavailable("officeToolsInstallationNotConfirmed");
}

}  // namespace wayfern
