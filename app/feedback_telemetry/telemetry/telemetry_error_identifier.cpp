#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"

#include <array>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kMaximumIdentifierCharacters = 80;

constexpr std::array<std::string_view, 18> kKnownCodes{
    "runtimeConfigurationInvalid",
    "startupInvalidated",
    "startupProcessUnavailable",
    "temporaryRootCreationFailed",
    "temporaryRootInvalid",
    "generationDirectoryCreationFailed",
    "sessionDirectoryCreationFailed",
    "groupDirectoryCreationFailed",
    "nonceGenerationFailed",
    "generationDirectoryInspectionFailed",
    "generationDirectoryIdentityChanged",
    "generationDirectoryRemovalFailed",
    "brokerGenerationMismatch",
    "configurationEncodingFailed",
    "hookClientUnavailable",
    "processLifecycleUnavailable",
    "descendantTerminationUnverified",
    "runtimeStillRunningAtDirectoryCleanup",
};

constexpr std::array<std::string_view, 8> kStagePrefixes{
    "artifact",  "processLifecycleStartup", "sourceStartup",  "brokerStartup",
    "hookTrust", "processLifecycleClosure", "brokerShutdown", "brokerExited",
};

constexpr std::array<std::string_view, 7> kArtifactKinds{
    "manifestInvalid",      "pathInvalid",      "fileInvalid",     "digestMismatch",
    "architectureMismatch", "signatureInvalid", "providerInvalid",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  for (const std::string_view entry : list) {
    if (entry == value) return true;
  }
  return false;
}

bool isSafeIdentifierCharacter(char32_t scalar) {
  return (scalar >= U'a' && scalar <= U'z') || (scalar >= U'A' && scalar <= U'Z') ||
         (scalar >= U'0' && scalar <= U'9') || scalar == U'.' || scalar == U'_' || scalar == U'-';
}

}  // namespace

std::string ownedBrowserRuntimeFailureIdentifier(std::string_view code) {
  if (contains(kKnownCodes, code)) return std::string(code);
  for (const std::string_view stage : kStagePrefixes) {
    if (!code.starts_with(stage) || code.size() == stage.size() || code[stage.size()] != '.') continue;
    if (stage != "artifact") return std::string(stage);
    const std::string_view kind = code.substr(stage.size() + 1);
    return contains(kArtifactKinds, kind) ? "artifact." + std::string(kind) : "artifact";
  }
  return "ownedBrowserRuntimeUnknown";
}

std::string telemetryErrorIdentifier(const ReportableError& error) {
  if (error.ownedBrowserRuntimeFailureCode)
    return ownedBrowserRuntimeFailureIdentifier(*error.ownedBrowserRuntimeFailureCode);
  std::string identifier;
  std::size_t characters = 0;
  for (const char32_t scalar : foundation::text::scalars(error.description)) {
    if (characters == kMaximumIdentifierCharacters) break;
    if (!foundation::text::isLetterOrNumber(scalar) && scalar != U'_') break;
    identifier += isSafeIdentifierCharacter(scalar) ? static_cast<char>(scalar) : '_';
    ++characters;
  }
  return identifier;
}

std::string telemetryFailureCategoryOfError(const ReportableError& error) {
  return std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(error.description)));
}

}  // namespace wayfern
