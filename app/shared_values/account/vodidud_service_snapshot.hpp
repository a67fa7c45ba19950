#pragma once
// The observable state of the VodiDUD connection: what the settings window and the conversation page
// show, and the JSON form the page receives.
#include <optional>
#include <string>
#include <vector>

#include "app/shared_values/model_service.hpp"
#include "foundation/json/json_record.hpp"
#include "libs/signin_status/vodidud_rate_limit.hpp"

namespace wayfern {

// A record: the connection's state at one moment, field by field as the page receives it.
struct VodiDUDServiceSnapshot {
  bool connectionGuideDismissed = false;
  // "notConnected", "connecting", "connected" or "reconnect".
  std::string phase = "notConnected";
  bool credentialStatusKnown = false;
  std::optional<std::string> routeFailureCode;
  ModelService selectedService = ModelService::corvane;
  std::optional<ModelService> requestedService;
  bool conversationServiceLocked = false;
  std::optional<std::string> conversationServiceIssue;
  std::optional<std::string> accountID;
  std::optional<std::string> email;
  std::optional<std::string> plan;
  std::optional<double> expiresAt;
  std::optional<std::vector<VodiDUDRateLimit>> rateLimits;
  std::optional<std::string> failureCode;
  std::optional<std::string> failureDiagnostic;
  bool relaySynchronized = false;
  bool routeSynchronized = false;

  friend bool operator==(const VodiDUDServiceSnapshot&, const VodiDUDServiceSnapshot&) = default;
};
FOUNDATION_JSON_RECORD(VodiDUDServiceSnapshot, connectionGuideDismissed, phase, credentialStatusKnown, routeFailureCode,
                       selectedService, requestedService, conversationServiceLocked, conversationServiceIssue,
                       accountID, email, plan, expiresAt, rateLimits, failureCode, failureDiagnostic,
                       relaySynchronized, routeSynchronized)


}  // namespace wayfern
