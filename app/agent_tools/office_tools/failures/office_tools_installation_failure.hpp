#pragma once
// The one failure of an office tools preparation run: the settings page shows its `detailText`, the
// workspace dependencies tool hands its `jsonValue` to the agent, whose stable "code" tells the causes
// apart.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define OFFICE_TOOLS_INSTALLATION_FAILURE_CASES                                                          \
  /* the installer service */                                                                            \
  ((package, MacOSOfficeToolsFailure))                                                                   \
  /* an extensions backend operation during registration */                                              \
  ((plugin, AgentExtensionSettingsFailure))                                                              \
  /* any other error of a run */                                                                         \
  ((preparation, std::string))                                                                           \
  /* the office plugin cannot be installed */                                                            \
  ((blocked, AgentPluginInstallBlockReason))                                                             \
  /* a plugin or marketplace of the office plugin's identity is not the application's own */            \
  ((selectionConflict, SelectionConflict,                                                                \
    ((std::string, expectedPath))((std::optional<std::string>, observedPath))((std::optional<std::string>, version)))) \
  /* the office skills did not appear */                                                                 \
  ((registrationUnconfirmed, std::vector<std::string>))

class OfficeToolsInstallationFailure {
 public:
  struct SelectionConflict {
    std::string expectedPath;
    std::optional<std::string> observedPath;
    std::optional<std::string> version;
    friend bool operator==(const SelectionConflict&, const SelectionConflict&) = default;
  };
  using Payload = std::variant<MacOSOfficeToolsFailure, AgentExtensionSettingsFailure, std::string,
                               AgentPluginInstallBlockReason, SelectionConflict, std::vector<std::string>>;
  FOUNDATION_FAILURE_CASES(OfficeToolsInstallationFailure, OFFICE_TOOLS_INSTALLATION_FAILURE_CASES);

  // Any error of a run: a failure of this type unchanged, an installer failure as `package`, an
  // extensions failure as `plugin`, and any other error as `preparation` with its description.
  static OfficeToolsInstallationFailure fromError(OfficeToolsInstallationFailure failure) { return failure; }
  static OfficeToolsInstallationFailure fromError(MacOSOfficeToolsFailure failure);
  static OfficeToolsInstallationFailure fromError(AgentExtensionSettingsFailure failure);
  static OfficeToolsInstallationFailure fromError(std::string description);

  // The one-line text; also the failure's description.
  std::string detailText() const;
  // {"stage", "code", ...} with the members of each case.
  foundation::Json jsonValue() const;
};

}  // namespace wayfern
