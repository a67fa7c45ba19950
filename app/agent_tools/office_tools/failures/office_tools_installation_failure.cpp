#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"

#include <fmt/format.h>

#include "app/agent_tools/extensions/failures/agent_extension_settings_failure_words.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string joined(const std::vector<std::string>& texts) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty()) result += ", ";
    result += text;
  }
  return result;
}

// The "code" of an installer failure and the members only its case has.
std::pair<std::string, JsonObject> packageMembers(const MacOSOfficeToolsFailure& failure) {
  using Case = MacOSOfficeToolsFailure::Case;
  const auto& payload = failure.payload();
  switch (failure.kind()) {
    case Case::download:
      return {"downloadFailed", {}};
    case Case::httpStatus:
      return {"httpStatus", {{"httpStatus", Json(std::get<std::int64_t>(payload))}}};
    case Case::integrity:
      return {"integrityFailed", {{"path", Json(std::get<MacOSOfficeToolsFailure::Integrity>(payload).path)}}};
    case Case::filesystem:
      return {"filesystemFailed",
              {{"operation", Json(std::get<MacOSOfficeToolsFailure::Filesystem>(payload).operation)}}};
    case Case::command: {
      const auto& command = std::get<MacOSOfficeToolsFailure::Command>(payload);
      return {"commandFailed", {{"executable", Json(command.executable)}, {"exitStatus", Json(command.status)}}};
    }
    case Case::cleanup:
      return {"cleanupFailed",
              {{"originalFailure", Json(std::get<MacOSOfficeToolsFailure::Cleanup>(payload).original)}}};
    case Case::unsupportedArchitecture:
      return {"unsupportedArchitecture", {}};
    case Case::busy:
      return {"installationBusy", {}};
    case Case::cancelled:
      return {"installationCancelled", {}};
  }
  return {std::string(foundation::caseName(failure.kind())), {}};
}

}  // namespace

FOUNDATION_DEFINE_FAILURE_CASES(OfficeToolsInstallationFailure, OFFICE_TOOLS_INSTALLATION_FAILURE_CASES);

OfficeToolsInstallationFailure OfficeToolsInstallationFailure::fromError(MacOSOfficeToolsFailure failure) {
  return package(std::move(failure));
}

OfficeToolsInstallationFailure OfficeToolsInstallationFailure::fromError(AgentExtensionSettingsFailure failure) {
  return plugin(std::move(failure));
}

OfficeToolsInstallationFailure OfficeToolsInstallationFailure::fromError(std::string description) {
  return preparation(std::move(description));
}

std::string OfficeToolsInstallationFailure::detailText() const {
  switch (kind_) {
    case Case::package:
      return std::get<MacOSOfficeToolsFailure>(payload_).description();
    case Case::plugin: {
      const auto& failure = std::get<AgentExtensionSettingsFailure>(payload_);
      return failure.code() + ": " + agentExtensionSettingsFailureWords(failure);
    }
    case Case::preparation:
      return std::get<std::string>(payload_);
    case Case::blocked:
      return std::get<AgentPluginInstallBlockReason>(payload_).code();
    case Case::selectionConflict: {
      const auto& conflict = std::get<SelectionConflict>(payload_);
      return fmt::format("Office plugin conflict: expected {} at {}; observed {} at {}.", conflict.expectedPath,
                         kOfficeToolsPluginVersion, conflict.observedPath.value_or("missing"),
                         conflict.version.value_or("unknown"));
    }
    case Case::registrationUnconfirmed:
      return "Office skills not confirmed: " + joined(std::get<std::vector<std::string>>(payload_));
  }
  return std::string(foundation::caseName(kind_));
}

Json OfficeToolsInstallationFailure::jsonValue() const {
  JsonObject object;
  const auto stage = [&object](std::string_view stageName, std::string code) {
    object["stage"] = Json(stageName);
    object["code"] = Json(std::move(code));
  };
  switch (kind_) {
    case Case::package: {
      auto [code, members] = packageMembers(std::get<MacOSOfficeToolsFailure>(payload_));
      object = std::move(members);
      stage("sharedPackage", std::move(code));
      object["details"] = Json(detailText());
      break;
    }
    case Case::plugin:
      stage("officialPluginService", std::get<AgentExtensionSettingsFailure>(payload_).code());
      object["details"] = Json(agentExtensionSettingsFailureWords(std::get<AgentExtensionSettingsFailure>(payload_)));
      break;
    case Case::preparation:
      stage("prepareInstallation", "preparationFailed");
      object["details"] = Json(std::get<std::string>(payload_));
      break;
    case Case::blocked:
      stage("officialPluginService", std::get<AgentPluginInstallBlockReason>(payload_).code());
      break;
    case Case::selectionConflict: {
      const auto& conflict = std::get<SelectionConflict>(payload_);
      stage("officialPluginService", "officePluginSelectionConflict");
      object["expectedMarketplacePath"] = Json(conflict.expectedPath);
      object["observedMarketplacePath"] = textOrNull(conflict.observedPath);
      object["expectedVersion"] = Json(kOfficeToolsPluginVersion);
      object["observedVersion"] = textOrNull(conflict.version);
      break;
    }
    case Case::registrationUnconfirmed: {
      stage("officialPluginService", "officeSkillsNotConfirmed");
      foundation::JsonArray skills;
      for (const std::string& skill : std::get<std::vector<std::string>>(payload_)) skills.emplace_back(skill);
      object["loadedSkills"] = Json(std::move(skills));
      break;
    }
  }
  return Json(std::move(object));
}

}  // namespace wayfern
