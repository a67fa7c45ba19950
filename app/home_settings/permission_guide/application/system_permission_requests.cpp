#include "app/home_settings/permission_guide/application/system_permission_requests.hpp"

#include <utility>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

SystemPermissionRequests::SystemPermissionRequests(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_.provider) foundation::contractViolation("SystemPermissionRequests needs a permission provider");
  if (!dependencies_.logEvent) {
    dependencies_.logEvent = [](std::string name, TelemetryParameters parameters) {
      logTelemetryEvent(name, std::move(parameters));
    };
  }
}

void SystemPermissionRequests::promptForAccessibilityTrust() { prompt(SystemPermissionGuideKind::accessibility); }

void SystemPermissionRequests::promptForScreenCaptureAccess() { prompt(SystemPermissionGuideKind::screenCapture); }

void SystemPermissionRequests::prompt(SystemPermissionGuideKind kind) {
  const bool accessibility = kind == SystemPermissionGuideKind::accessibility;
  if (dependencies_.guide) dependencies_.guide->dismissGuide(PermissionGuidePresentationCompletion::replaced{});
  auto& provider = *dependencies_.provider;
  const auto requested = accessibility ? provider.requestAccessibilityTrust() : provider.requestScreenCaptureAccess();
  if (!requested) {
    TelemetryParameters parameters;
    parameters["permission_type"] = std::string(systemPermissionGuideKindTexts(kind).analyticsPermissionType);
    dependencies_.logEvent("permission_request_failed", std::move(parameters));
    dependencies_.publishSnapshot(provider.currentSnapshot());
    dependencies_.storeRequestFailure(requested.error());
    return;
  }
  dependencies_.publishSnapshot(*requested);
  dependencies_.storeRequestFailure(std::nullopt);
  const auto authorization = accessibility ? requested->accessibility : requested->screenCapture;
  if (authorization == SystemPermissionAuthorization::notGranted && dependencies_.guide) {
    dependencies_.guide->presentGuide(kind, dependencies_.applicationURI, dependencies_.settingsPresentation);
  }
}

}  // namespace wayfern
