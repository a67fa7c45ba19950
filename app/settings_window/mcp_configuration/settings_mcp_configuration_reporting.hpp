#pragma once
// What the MCP configuration model tells analytics and error reporting: the outcome events of a save
// or a removal, the error report of a failed handle operation, and the report of a committed write
// that a configuration layer of higher precedence overrides. Any thread; none of them fails.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"

namespace wayfern {

inline constexpr std::string_view kMcpConfigurationFeature = "mcp_configuration";
inline constexpr std::string_view kMcpConfigurationInvalidURLCode = "mcpConfigurationInvalidURL";
inline constexpr std::string_view kMcpConfigurationOverriddenCode = "mcpConfigurationWrittenButOverridden";
inline constexpr std::string_view kSettingsOverriddenFailureCode = "settingsOverridden";

// "<operation>_<outcome>" with `attributes` filtered to the declared ones, "surface" "settings" and, with
// a failure code, its "failure_category" and (unless the attributes hold one) "failure_code".
void logMcpConfigurationOutcome(CorvaneTalvoTelemetryOperation operation, CorvaneTalvoTelemetryOperationOutcome outcome,
                                const std::map<std::string, std::string>& attributes,
                                std::optional<std::string_view> failureCode);

// "outcome_unknown" for a code that leaves open whether the write happened, else "failed".
CorvaneTalvoTelemetryOperationOutcome mcpConfigurationFailureOutcome(std::string_view failureCode);

// One non-fatal report under the feature "mcp_configuration" with the operation's name, by the rule of
// every user-facing operation: a wrapped runtime request failure (also after a write) is reported as that
// failure, and not at all when it is an expected one (a full queue, a deadline, a cancelled wait or reply,
// the transport, a server error).
void reportMcpConfigurationFailure(std::string_view operation, const AgentExtensionSettingsFailure& failure);

// The non-fatal report of a committed write that another layer overrides.
void reportMcpConfigurationOverridden();

}  // namespace wayfern
