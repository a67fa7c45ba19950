#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

#include <locale.h>

#include <cmath>
#include <cstdlib>

namespace wayfern {
namespace {

using Values = std::vector<std::string>;

const Values kTrueFalse{"true", "false"};
const Values kCountBuckets{"0", "1", "2_5", "6_10", "over_10"};
const Values kModelServices{"corvane", "vodidud"};

locale_t posixLocale() {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

}  // namespace

const TelemetryFieldNames& telemetryNumericFields() {
  static const TelemetryFieldNames fields{"attachment_count", "queue_size",  "question_count",
                                          "position",         "duration_ms", "first_response_ms",
                                          "retry_count",      "exit_code",   "operation_count"};
  return fields;
}

const TelemetryFieldNames& telemetryFreeTextFields() {
  static const TelemetryFieldNames fields{"app_bundle_id",
                                          "app_name",
                                          "model_id",
                                          "previous_model_id",
                                          "feature_id",
                                          "plugin_id",
                                          "skill_name",
                                          "connector_id",
                                          "marketplace",
                                          "server_name",
                                          "tool_namespace",
                                          "thread_id",
                                          "turn_id",
                                          "item_id",
                                          "failure_code",
                                          "failure_message",
                                          "target_app_bundle_id",
                                          "target_app_name",
                                          "website_domain",
                                          "membership_plan",
                                          "measurement_origin",
                                          "trigger",
                                          "previous_feed_failure_id"};
  return fields;
}

const std::map<std::string, std::vector<std::string>, std::less<>>& telemetryEnumeratedFields() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> fields{
      {"commerce_action", {"upgrade_plan", "buy_credits", "view_plans"}},
      {"prompt_kind", {"planUpgrade", "creditUpgrade", "signIn", "vodidudQuota", "unavailable"}},
      {"commerce_reason", {"feature", "model", "insufficient_credits", "account_settings"}},
      {"booster_eligibility", {"eligible", "free", "legacy"}},
      {"can_upgrade", kTrueFalse},
      {"model_service", kModelServices},
      {"previous_model_service", kModelServices},
      {"reasoning_effort", {"none", "minimal", "low", "medium", "high", "xhigh", "max", "ultra"}},
      {"agent_mode", {"requestApproval", "approveForMe", "customConfiguration", "fullAccess"}},
      {"permission_profile",
       {":workspace", ":danger-full-access", ":read-only", "read-only", "workspace-write", "danger-full-access",
        "full-access", "default", "custom"}},
      {"submission_kind", {"new_turn", "queue", "steer", "edit_queue", "first_turn"}},
      {"has_attachment", kTrueFalse},
      {"enabled", kTrueFalse},
      {"expanded", kTrueFalse},
      {"attachment_kind", {"image", "audio", "document", "mixed", "other", "none"}},
      {"attachment_count_bucket", kCountBuckets},
      {"picker_kind", {"images", "audio", "filesAndFolders"}},
      {"follow_up_mode", {"queue", "steer"}},
      {"panel", {"skills", "plugins", "apps", "mcp"}},
      {"reason",
       {"ready",
        "authentication",
        "preparing",
        "route_sync",
        "relay_sync",
        "recovery",
        "conversation_not_ready",
        "result_unknown",
        "configuration",
        "busy",
        "attachment_pending",
        "empty_input",
        "selected_skill_unavailable",
        "scope_unavailable",
        "permission_unavailable",
        "in_flight",
        "controller_unavailable",
        "target_selection",
        "registry",
        "claim_lifecycle",
        "host_collection",
        "target_activation",
        "descriptor",
        "binding",
        "request_factory",
        "activation"}},
      {"source",
       {"send_button", "keyboard", "clipboard", "drag", "picker", "composer", "attachment", "generated_image",
        "tool_output", "delivered_file", "inline_reference", "settings", "menu_bar", "list", "detail", "history",
        "editor", "server_row", "starter"}},
      {"entry_point",
       {"companion_browser", "companion_application", "composer", "settings", "list", "detail", "editor", "server_row",
        "conversation", "home", "menu_bar"}},
      {"decision", {"accept", "acceptForSession", "decline", "cancel", "other", "granted", "denied", "empty"}},
      {"scope", {"turn", "session", "none"}},
      {"question_count_bucket", kCountBuckets},
      {"answer_state", {"answered", "skipped", "partial"}},
      {"channel", {"sync", "async"}},
      {"failure_category",
       {"authentication", "browser_connection", "cancelled", "network", "permission", "protocol", "provider", "quota",
        "relay", "result_unknown", "runtime", "settings", "target_changed", "timeout", "unavailable", "unknown"}},
      {"failure_stage", {"upload", "submit", "prepare", "connect", "select", "disconnect", "cancel"}},
      {"tool_family", {"browser", "computer", "other"}},
      {"tool_name", {"js", "run_browser"}},
      {"item_type",
       {"work_log", "cost_summary", "code_block", "table", "tool_output", "commandExecution", "dynamicToolCall",
        "mcpToolCall", "webSearch", "fileChange", "reasoning", "agentMessage", "imageGeneration", "other"}},
      {"duration_bucket", {"under_5s", "5_15s", "15_30s", "30_60s", "1_3m", "3_10m", "over_10m"}},
      {"duration_kind", {"wall_clock"}},
      {"termination_source", {"user", "runtime", "unknown"}},
      {"direction", {"positive", "negative"}},
      {"queue_size_bucket", kCountBuckets},
      {"queue_state", {"idle", "loading", "ready", "paused", "running", "failed", "unavailable"}},
      {"file_kind", {"image", "document", "spreadsheet", "code", "other"}},
      {"open_action", {"openWith", "open", "menu", "reveal"}},
      {"mode", {"connect", "reauthorize", "reconnect"}},
      {"origin", {"catalog", "custom", "other"}},
      {"object_kind", {"plugin", "app", "skill", "mcp", "marketplace"}},
      {"position_bucket", kCountBuckets},
      {"outcome", {"succeeded", "failed", "unknown", "cancelled"}},
      {"operation_mode", {"create", "edit"}},
      {"transport", {"https", "stdio"}},
      {"auth_mode", {"none", "oauth", "oAuth"}},
      {"required", kTrueFalse},
      {"setting", {"memory_enabled", "external_context"}},
      {"intent", {"install", "update"}},
      {"write_status", {"effective", "overridden"}},
      {"operation", {"archive", "restore"}},
      {"visible", kTrueFalse},
  };
  return fields;
}

std::optional<double> parseTelemetryNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  switch (text.front()) {
    case '\0':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ': return std::nullopt;
    default: break;
  }
  const std::string terminated(text);
  char* end = nullptr;
  const double number = ::strtod_l(terminated.c_str(), &end, posixLocale());
  // A NUL inside the text ends the conversion early, so such a text is never consumed whole.
  if (end != terminated.c_str() + terminated.size()) return std::nullopt;
  return number;
}

TelemetryTextParameters validateTelemetryParameters(const TelemetryTextParameters& parameters,
                                                    platform::SystemLog& log) {
  TelemetryTextParameters accepted;
  for (const auto& [name, value] : parameters) {
    const bool numeric = telemetryNumericFields().contains(name);
    if (!numeric && !telemetryFreeTextFields().contains(name) && !telemetryEnumeratedFields().contains(name)) {
      log.write("Corvane Talvo telemetry: undeclared field " + name);
      continue;
    }
    if (numeric) {
      const auto number = parseTelemetryNumber(value);
      if (!number || !std::isfinite(*number) || (*number < 0 && name != "exit_code")) {
        log.write("Corvane Talvo telemetry: invalid numeric field " + name);
        continue;
      }
    }
    if (value.empty()) continue;
    accepted.emplace(name, value);
  }
  return accepted;
}

}  // namespace wayfern
