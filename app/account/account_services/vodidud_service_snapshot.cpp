#include "app/account/account_services/vodidud_service_snapshot.hpp"

namespace wayfern {

foundation::Json toJSON(const VodiDUDServiceSnapshot& snapshot) {
  return foundation::JsonObjectWriter()
      .set("connectionGuideDismissed", snapshot.connectionGuideDismissed)
      .set("phase", snapshot.phase)
      .set("credentialStatusKnown", snapshot.credentialStatusKnown)
      .setIfPresent("routeFailureCode", snapshot.routeFailureCode)
      .set("selectedService", snapshot.selectedService)
      .setIfPresent("requestedService", snapshot.requestedService)
      .set("conversationServiceLocked", snapshot.conversationServiceLocked)
      .setIfPresent("conversationServiceIssue", snapshot.conversationServiceIssue)
      .setIfPresent("accountID", snapshot.accountID)
      .setIfPresent("email", snapshot.email)
      .setIfPresent("plan", snapshot.plan)
      .setIfPresent("expiresAt", snapshot.expiresAt)
      .setIfPresent("rateLimits", snapshot.rateLimits)
      .setIfPresent("failureCode", snapshot.failureCode)
      .setIfPresent("failureDiagnostic", snapshot.failureDiagnostic)
      .set("relaySynchronized", snapshot.relaySynchronized)
      .set("routeSynchronized", snapshot.routeSynchronized)
      .done();
}

foundation::Decoded<VodiDUDServiceSnapshot> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<VodiDUDServiceSnapshot>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(guideDismissed, reader.required<bool>("connectionGuideDismissed"));
  FOUNDATION_TRY(phase, reader.required<std::string>("phase"));
  FOUNDATION_TRY(statusKnown, reader.required<bool>("credentialStatusKnown"));
  FOUNDATION_TRY(routeFailureCode, reader.optional<std::string>("routeFailureCode"));
  FOUNDATION_TRY(selectedService, reader.required<ModelService>("selectedService"));
  FOUNDATION_TRY(requestedService, reader.optional<ModelService>("requestedService"));
  FOUNDATION_TRY(serviceLocked, reader.required<bool>("conversationServiceLocked"));
  FOUNDATION_TRY(serviceIssue, reader.optional<std::string>("conversationServiceIssue"));
  FOUNDATION_TRY(accountID, reader.optional<std::string>("accountID"));
  FOUNDATION_TRY(email, reader.optional<std::string>("email"));
  FOUNDATION_TRY(plan, reader.optional<std::string>("plan"));
  FOUNDATION_TRY(expiresAt, reader.optional<double>("expiresAt"));
  FOUNDATION_TRY(rateLimits, reader.optional<std::vector<VodiDUDRateLimit>>("rateLimits"));
  FOUNDATION_TRY(failureCode, reader.optional<std::string>("failureCode"));
  FOUNDATION_TRY(failureDiagnostic, reader.optional<std::string>("failureDiagnostic"));
  FOUNDATION_TRY(relaySynchronized, reader.required<bool>("relaySynchronized"));
  FOUNDATION_TRY(routeSynchronized, reader.required<bool>("routeSynchronized"));
  return VodiDUDServiceSnapshot{guideDismissed,    std::move(phase),    statusKnown,      std::move(routeFailureCode),
                                selectedService,   requestedService,    serviceLocked,    std::move(serviceIssue),
                                std::move(accountID), std::move(email), std::move(plan),  expiresAt,
                                std::move(rateLimits), std::move(failureCode), std::move(failureDiagnostic),
                                relaySynchronized, routeSynchronized};
}

}  // namespace wayfern
