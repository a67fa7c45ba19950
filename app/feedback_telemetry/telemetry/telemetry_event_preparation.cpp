#include "app/feedback_telemetry/telemetry/telemetry_event_preparation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using foundation::Json;

// Keys that lead the head event, in this order; every other key follows in code point order.
constexpr std::array<std::string_view, 23> kParameterPriority{
    "event_id",        "diagnostic_id",   "truncated_fields", "detail_parts", "schema_version", "service_environment",
    "thread_id",       "turn_id",         "app_bundle_id",    "app_name",     "model_id",       "model_service",
    "feature_id",      "tool_name",       "failure_code",     "surface",      "entry_point",    "trigger",
    "commerce_action", "commerce_reason", "prompt_kind",      "outcome",      "duration_ms"};

// Copied into every detail event.
constexpr std::array<std::string_view, 6> kCarriedFields{"event_id", "diagnostic_id",  "thread_id",
                                                         "turn_id",  "schema_version", "service_environment"};

// Kept with the full values so that the log line can be found from the conversation.
constexpr std::array<std::string_view, 3> kCorrelationFields{"thread_id", "turn_id", "item_id"};

std::size_t priorityRank(std::string_view key) {
  return static_cast<std::size_t>(std::find(kParameterPriority.begin(), kParameterPriority.end(), key) -
                                  kParameterPriority.begin());
}

std::vector<std::string> keysInSendingOrder(const TelemetryParameters& parameters) {
  std::vector<std::string> keys;
  keys.reserve(parameters.size());
  for (const auto& entry : parameters) keys.push_back(entry.first);  // already in code point order
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& left, const std::string& right) {
    return priorityRank(left) < priorityRank(right);
  });
  return keys;
}

std::vector<TelemetryEventPart> split(std::string_view eventName, TelemetryParameters parameters,
                                      const std::string& eventID) {
  parameters.insert_or_assign("event_id", eventID);
  parameters.insert_or_assign("detail_parts", 0);
  TelemetryParameters carried;
  for (const std::string_view field : kCarriedFields) {
    if (const auto found = parameters.find(field); found != parameters.end()) carried.insert(*found);
  }
  const std::vector<std::string> keys = keysInSendingOrder(parameters);
  std::vector<TelemetryEventPart> parts(1, TelemetryEventPart{std::string(eventName), {}});
  for (std::size_t index = 0; index < kMaximumTelemetryEventParameters; ++index) {
    parts.front().parameters.insert(*parameters.find(keys[index]));
  }
  const std::size_t keysPerDetail = kMaximumTelemetryEventParameters - 1 - carried.size();
  for (std::size_t next = kMaximumTelemetryEventParameters; next < keys.size(); next += keysPerDetail) {
    TelemetryEventPart detail{std::string(kTelemetryDetailEventName), carried};
    detail.parameters.insert_or_assign("parent_event_name", std::string(eventName));
    for (std::size_t index = next; index < std::min(keys.size(), next + keysPerDetail); ++index) {
      detail.parameters.insert_or_assign(keys[index], parameters.find(keys[index])->second);
    }
    parts.push_back(std::move(detail));
  }
  parts.front().parameters.insert_or_assign("detail_parts", static_cast<std::int64_t>(parts.size() - 1));
  return parts;
}

}  // namespace

std::vector<TelemetryEventPart> prepareTelemetryEventParts(std::string_view eventName, TelemetryParameters parameters,
                                                           const TelemetryTruncationCallback& onTruncation) {
  // One identifier serves as diagnostic and event identifier; it is drawn only when one is needed.
  std::optional<std::string> identifier;
  const auto diagnosticID = [&identifier]() -> const std::string& {
    if (!identifier) identifier = foundation::Uuid::random().text();
    return *identifier;
  };
  TelemetryFullValues fullValues;
  for (auto& [key, value] : parameters) {
    const std::string* text = value.ifString();
    if (text == nullptr) continue;
    if (telemetryNumericFields().contains(key)) {
      if (const auto number = parseTelemetryNumber(*text); number && std::isfinite(*number)) {
        value = *number;
        continue;
      }
    }
    // A text never has more UTF-16 code units than UTF-8 bytes, so a short one needs no count.
    if (text->size() <= kMaximumTelemetryValueUTF16Units ||
        foundation::text::utf16Length(*text) <= kMaximumTelemetryValueUTF16Units) {
      continue;
    }
    std::string shortened(foundation::text::prefixOfScalarsWithinUTF16Units(*text, kShortenedTelemetryValueUTF16Units));
    shortened += kTelemetryTruncationMarker;
    fullValues.emplace(key, *text);
    value = Json(std::move(shortened));
  }
  if (!fullValues.empty()) {
    const auto shortenedCount = static_cast<std::int64_t>(fullValues.size());
    for (const std::string_view field : kCorrelationFields) {
      const auto found = parameters.find(field);
      if (found != parameters.end() && found->second.ifString() && !fullValues.contains(std::string(field))) {
        fullValues.emplace(field, *found->second.ifString());
      }
    }
    parameters.insert_or_assign("diagnostic_id", diagnosticID());
    parameters.insert_or_assign("truncated_fields", shortenedCount);
    onTruncation(diagnosticID(), fullValues);
  }
  if (parameters.size() <= kMaximumTelemetryEventParameters) {
    // Not a list of parts: that would copy the parameters.
    std::vector<TelemetryEventPart> parts;
    parts.push_back({std::string(eventName), std::move(parameters)});
    return parts;
  }
  return split(eventName, std::move(parameters), diagnosticID());
}

std::optional<std::string> truncatedTelemetryFieldsLine(const TelemetryFullValues& fullValues,
                                                        std::string_view diagnosticID, std::string_view eventName) {
  std::size_t budget = kTruncatedTelemetryLogBudgetBytes;
  bool truncated = false;
  foundation::JsonObject kept;
  for (const auto& [key, value] : fullValues) {
    const std::string_view prefix = foundation::text::prefixOfScalarsWithinUTF8Bytes(value, budget);
    budget -= prefix.size();
    truncated = truncated || prefix.size() < value.size();
    if (!prefix.empty()) kept.emplace(key, prefix);
  }
  const auto payload = foundation::writeJson(Json(std::move(kept)));
  if (!payload) return std::nullopt;
  return "diagnostic_id=" + std::string(diagnosticID) + " event=" + std::string(eventName) +
         " log_truncated=" + (truncated ? "true" : "false") + " payload=" + *payload;
}

void logTruncatedTelemetryFields(RedactedCrashReporter& reporter, const TelemetryFullValues& fullValues,
                                 std::string_view diagnosticID, std::string_view eventName) {
  if (auto line = truncatedTelemetryFieldsLine(fullValues, diagnosticID, eventName)) reporter.appendLog(*line);
}

}  // namespace wayfern
