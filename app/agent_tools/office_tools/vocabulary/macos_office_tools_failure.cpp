#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"

#include <fmt/format.h>

#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(MacOSOfficeToolsFailure, MACOS_OFFICE_TOOLS_FAILURE_CASES);

std::string MacOSOfficeToolsFailure::description() const {
  switch (kind_) {
    case Case::download:
      return "Download: " + std::get<std::string>(payload_);
    case Case::httpStatus:
      return fmt::format("Download HTTP {}", std::get<std::int64_t>(payload_));
    case Case::integrity: {
      const auto& integrity = std::get<Integrity>(payload_);
      return fmt::format("Integrity: {}: {}", integrity.path, integrity.reason);
    }
    case Case::filesystem: {
      const auto& filesystem = std::get<Filesystem>(payload_);
      return fmt::format("{}: {}", filesystem.operation, filesystem.reason);
    }
    case Case::command: {
      const auto& command = std::get<Command>(payload_);
      return fmt::format("{} exited {}: {}", command.executable, command.status, command.diagnostic);
    }
    case Case::cleanup: {
      const auto& cleanup = std::get<Cleanup>(payload_);
      return fmt::format("{}; cleanup: {}", cleanup.original, cleanup.reason);
    }
    case Case::unsupportedArchitecture:
      return officeToolsUnsupportedArchitectureText();
    case Case::busy:
      return "Office Tools installation is already running.";
    case Case::cancelled:
      return "Office Tools installation cancelled.";
  }
  return std::string(foundation::caseName(kind_));
}

std::string errnoReason(int errorNumber) { return fmt::format("errno={}", errorNumber); }

std::string OfficeToolsStepError::text() const {
  if (const auto* installerFailure = failure()) return installerFailure->description();
  if (const auto* platformError = std::get_if<PlatformError>(&error_)) return platformError->text;
  return "the operation was cancelled";
}

MacOSOfficeToolsFailure officeToolsFailure(const OfficeToolsStepError& error) {
  if (const auto* installerFailure = error.failure()) return *installerFailure;
  if (error.isCancellation()) return MacOSOfficeToolsFailure::cancelled();
  return MacOSOfficeToolsFailure::filesystem(office_tools_operation::installOfficeTools, error.text());
}

}  // namespace wayfern
