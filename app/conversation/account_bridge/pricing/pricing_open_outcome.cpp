#include "app/conversation/account_bridge/pricing/pricing_open_outcome.hpp"

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

namespace wayfern {

CorvaneTalvoTelemetryPricingTrigger pricingTelemetryTrigger(CorvanePricingEntryPoint entryPoint) {
  return static_cast<CorvaneTalvoTelemetryPricingTrigger>(static_cast<int>(entryPoint));
}

void logPricingOpenOutcome(const TelemetryTextParameters& commerceAttributes, CorvaneTalvoTelemetrySurface surface,
                           bool accepted) {
  TelemetryParameters event;
  for (const auto& [name, value] : validateTelemetryParameters(commerceAttributes)) event.insert_or_assign(name, value);
  event.insert_or_assign("surface", std::string(rawValue(surface)));
  if (accepted) {
    logTelemetryEvent("account_pricing_open_succeeded", std::move(event));
    return;
  }
  event.insert_or_assign("failure_category",
                         std::string(telemetryFailureCategoryValue(classifyTelemetryFailure("unavailable"))));
  if (!event.contains("failure_code")) event.insert_or_assign("failure_code", "unavailable");
  logTelemetryEvent("account_pricing_open_failed", std::move(event));
}

}  // namespace wayfern
