#pragma once
// How a conversation page item's failure takes part in operation failure reporting: outcomes the page
// expects (a settings or account failure that its own owner reports, a document that moved on, a picker or
// paste the user cancelled, a browser setup that was cancelled, superseded or already running) are not
// reported; a failure of the runtime bus, bare or inside a first-message failure, is reported in its place.
#include <optional>

#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"

namespace wayfern {

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const ConversationWebItemFailure& failure);
bool isExpectedOperationOutcome(const ConversationWebItemFailure& failure);
// The item's code as description, "Wayfern.ConversationWebItemFailure.<case>" as the qualified form.
ReportableError reportableError(const ConversationWebItemFailure& failure);

}  // namespace wayfern
