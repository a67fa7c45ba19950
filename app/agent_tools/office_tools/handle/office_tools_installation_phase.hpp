#pragma once
// The published state of the office tools preparation: what the settings page shows and what the
// workspace dependencies tool reports to the agent.
#include <optional>

#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_progress.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct OfficeToolsInstallationPhase {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    available,    // nothing has run yet in this launch
    preparing,    // the installer runs; `progress` is its newest stage
    registering,  // the plugin is being registered with the agent runtime
    installed,
    failed,       // `failure` says why
    cancelled
  );
  Case kind = Case::available;
  MacOSOfficeToolsProgress progress;                     // of `preparing`
  std::optional<OfficeToolsInstallationFailure> failure;  // of `failed`

  static OfficeToolsInstallationPhase of(Case kind) { return {kind, {}, std::nullopt}; }
  static OfficeToolsInstallationPhase preparing(MacOSOfficeToolsProgress progress) {
    return {Case::preparing, progress, std::nullopt};
  }
  static OfficeToolsInstallationPhase failed(OfficeToolsInstallationFailure failure) {
    return {Case::failed, {}, std::move(failure)};
  }
};

}  // namespace wayfern
