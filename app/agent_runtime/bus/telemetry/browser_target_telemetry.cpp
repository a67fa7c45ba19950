#include "app/agent_runtime/bus/telemetry/browser_target_telemetry.hpp"

#include <array>
#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 4> kBrowserTargetFields{"website_domain", "tool_name", "measurement_origin",
                                                               "operation_count"};

bool isExactBrowserText(const VadedJSONValue* value, std::string_view expected) {
  return value && value->ifString() && *value->ifString() == expected;
}

void logValidated(std::string_view event, const TelemetryTextParameters& parameters) {
  TelemetryParameters sent;
  for (const auto& [name, value] : validateTelemetryParameters(parameters)) sent.emplace(name, value);
  logTelemetryEvent(event, std::move(sent));
}

}  // namespace

void logBrowserTargetTelemetry(std::string_view method, const VadedJSONValue& params) {
  const auto* threadID = params.findString("threadId");
  if (!threadID || method != "item/completed") return;
  const auto* turnID = params.findString("turnId");
  const auto* item = params.find("item");
  if (!turnID || !item || !item->ifObject() || !isExactBrowserText(item->find("type"), "mcpToolCall") ||
      !isExactBrowserText(item->find("server"), "corvane_talvo_browser") ||
      !isExactBrowserText(item->find("tool"), "run_browser")) {
    return;
  }
  const auto* result = item->find("result");
  const auto* meta = result && result->ifObject() ? result->find("_meta") : nullptr;
  if (!meta || !meta->ifObject()) return;

  if (const auto* targets = meta->find("corvaneTalvoTargetTelemetry"); targets && targets->ifArray()) {
    for (const auto& target : *targets->ifArray()) {
      if (!target.ifObject()) continue;
      TelemetryTextParameters parameters{{"thread_id", *threadID}, {"turn_id", *turnID}, {"tool_family", "browser"}};
      for (const auto field : kBrowserTargetFields) {
        if (const auto* text = target.findString(field)) parameters.emplace(field, *text);
      }
      if (const auto domain = parameters.find("website_domain"); domain != parameters.end()) {
        parameters.emplace("feature_id", "website_" + domain->second);
      }
      if (const auto* itemID = item->findString("id")) parameters.emplace("item_id", *itemID);
      logValidated("browser_target_observed", parameters);
    }
  }
  const auto* omitted = meta->find("telemetryOmitted");
  if (omitted && omitted->ifInteger() && *omitted->ifInteger() >= 1) {
    logValidated("telemetry_resource_limit", {{"thread_id", *threadID},
                                              {"turn_id", *turnID},
                                              {"operation_count", std::to_string(*omitted->ifInteger())},
                                              {"reason", "browser_target_aggregation_limit"}});
  }
}

}  // namespace wayfern
