// The readable rendering of integration failures, and how error telemetry sees them.
#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"

namespace wayfern {

namespace {

struct PayloadText {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const std::string& evidence) const { return evidence; }
  std::string operator()(const CorvaneZurireviNativeHostVerificationFailure& failure) const { return failure.code(); }
  std::string operator()(const BrowserIntegrationManifestFailure& failure) const {
    return std::string(rawValue(failure.distribution)) + ", " + failure.failure.code();
  }
  std::string operator()(CorvaneZurireviChromeDistribution distribution) const {
    return std::string(rawValue(distribution));
  }
  std::string operator()(const BrowserIntegrationManifestConflict& conflict) const {
    return std::string(rawValue(conflict.distribution)) + ", " + conflict.evidence;
  }
};

}  // namespace

std::string describeBrowserIntegrationFailure(const CorvaneZurireviBrowserIntegrationFailure& failure) {
  std::string text(foundation::caseName(failure.kind()));
  if (const auto payload = std::visit(PayloadText{}, failure.payload()); !payload.empty()) text += "(" + payload + ")";
  return text;
}

std::string describeBrowserIntegrationQueuedFailure(const BrowserIntegrationQueuedFailure& failure) {
  if (const auto* integration = std::get_if<CorvaneZurireviBrowserIntegrationFailure>(&failure)) {
    return describeBrowserIntegrationFailure(*integration);
  }
  const auto& setup = std::get<ConversationBrowserConnectionSetupFailure>(failure);
  return std::string(foundation::caseName(setup.kind)) + "(" + setup.code() + ")";
}

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const CorvaneZurireviBrowserIntegrationFailure&) {
  return std::nullopt;
}

bool isExpectedOperationOutcome(const CorvaneZurireviBrowserIntegrationFailure& failure) {
  return failure.kind() == CorvaneZurireviBrowserIntegrationFailure::Case::cancelled;
}

ReportableError reportableError(const CorvaneZurireviBrowserIntegrationFailure& failure) {
  return reportableErrorOfCase(failure, "CorvaneZurireviBrowserIntegrationFailure", failure.code());
}

}  // namespace wayfern
