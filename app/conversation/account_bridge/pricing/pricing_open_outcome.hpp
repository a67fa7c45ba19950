#pragma once
// The analytics of a pricing page link, shared by the conversation's prompts and the settings window:
// the entry point's analytics trigger, and the event that tells whether the desktop took the link.
#include "app/account/account_client/corvane_pricing_entry_point.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"

namespace wayfern {

// The same cases in the same order.
CorvaneTalvoTelemetryPricingTrigger pricingTelemetryTrigger(CorvanePricingEntryPoint entryPoint);

// "account_pricing_open_succeeded", or "account_pricing_open_failed" with the category of
// "unavailable" and "failure_code" "unavailable" (unless the attributes bring one): the declared
// commerce attributes with "surface".
void logPricingOpenOutcome(const TelemetryTextParameters& commerceAttributes, CorvaneTalvoTelemetrySurface surface,
                           bool accepted);

}  // namespace wayfern
