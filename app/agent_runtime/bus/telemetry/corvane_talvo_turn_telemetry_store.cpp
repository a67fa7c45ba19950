#include "app/agent_runtime/bus/telemetry/corvane_talvo_turn_telemetry_store.hpp"

#include <algorithm>
#include <optional>

namespace wayfern {
namespace {

// The stored records, oldest first; one malformed element discards the whole list.
foundation::JsonArray storedTurnRecords(const platform::UserDefaults& defaults) {
  const auto stored = defaults.value(CorvaneTalvoTurnTelemetryStore::key);
  if (!stored || stored->ifArray() == nullptr) return {};
  for (const auto& record : *stored->ifArray()) {
    if (record.ifObject() == nullptr) return {};
  }
  return *stored->ifArray();
}

// The record's attributes, when they are a map of texts.
std::optional<CorvaneTalvoTurnTelemetryStore::Attributes> turnRecordAttributes(const foundation::Json& record) {
  const auto* attributes = record.find("attributes");
  if (attributes == nullptr || attributes->ifObject() == nullptr) return std::nullopt;
  CorvaneTalvoTurnTelemetryStore::Attributes texts;
  for (const auto& [name, value] : *attributes->ifObject()) {
    if (value.ifString() == nullptr) return std::nullopt;
    texts.emplace(name, *value.ifString());
  }
  return texts;
}

bool recordsTurn(const foundation::Json& record, std::string_view turnID) {
  const auto* turn = record.findString("turn");
  return turn != nullptr && *turn == turnID;
}

}  // namespace

CorvaneTalvoTurnTelemetryStore::Attributes CorvaneTalvoTurnTelemetryStore::attributes(std::string_view turnID) const {
  std::lock_guard lock(mutex_);
  const auto records = storedTurnRecords(defaults_);
  const auto last = std::find_if(records.rbegin(), records.rend(),
                                 [turnID](const auto& record) { return recordsTurn(record, turnID); });
  if (last == records.rend()) return {};
  return turnRecordAttributes(*last).value_or(Attributes{});
}

void CorvaneTalvoTurnTelemetryStore::record(const Attributes& attributes, std::string_view turnID) {
  std::lock_guard lock(mutex_);
  auto records = storedTurnRecords(defaults_);
  std::erase_if(records, [turnID](const auto& record) { return recordsTurn(record, turnID); });
  foundation::JsonObject texts;
  for (const auto& [name, value] : attributes) texts.emplace(name, value);
  records.push_back(foundation::JsonObject{{"turn", std::string(turnID)}, {"attributes", std::move(texts)}});
  if (records.size() > maximumRecordCount) {
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(maximumRecordCount));
  }
  // Telemetry never stops a turn: a record the defaults refuse is lost.
  (void)defaults_.setValue(key, std::move(records));
}

std::vector<std::string> CorvaneTalvoTurnTelemetryStore::modelServices(std::string_view threadID) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> services;
  for (const auto& record : storedTurnRecords(defaults_)) {
    const auto attributes = turnRecordAttributes(record);
    if (!attributes) continue;
    const auto thread = attributes->find("thread_id");
    const auto service = attributes->find("model_service");
    if (thread == attributes->end() || thread->second != threadID || service == attributes->end()) continue;
    if (service->second == "corvane" || service->second == "vodidud") services.push_back(service->second);
  }
  std::sort(services.begin(), services.end());
  services.erase(std::unique(services.begin(), services.end()), services.end());
  return services;
}

}  // namespace wayfern
