#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"

#include <utility>

namespace wayfern {

MacOSBrowserTurnSourceService::MacOSBrowserTurnSourceService(MacOSBrowserTurnSourceServiceConfiguration configuration)
    : configuration_(std::move(configuration)), session_(foundation::Uuid::random()) {}

foundation::Json needsDiagnosisResult(std::string_view reason) {
  return foundation::JsonObject{{"status", "needsDiagnosis"},
                                {"reason", std::string(reason)},
                                {"connectionVerification", "notVerified"},
                                {"decisionRequired", true}};
}

}  // namespace wayfern
