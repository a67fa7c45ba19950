#include "app/agent_runtime/bus/telemetry/corvane_talvo_turn_telemetry_store.hpp"

#include <algorithm>
#include <optional>
#include <utility>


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

CorvaneTalvoTurnTelemetryStore::CorvaneTalvoTurnTelemetryStore(platform::UserDefaults& defaults,
                                                               foundation::BlockingExecutor* blocking)
    : records_(std::make_shared<const foundation::JsonArray>(storedTurnRecords(defaults))), writes_(defaults, blocking) {}

CorvaneTalvoTurnTelemetryStore::Records CorvaneTalvoTurnTelemetryStore::snapshot() const {
  std::lock_guard lock(mutex_);
  return records_;
}

CorvaneTalvoTurnTelemetryStore::Attributes CorvaneTalvoTurnTelemetryStore::attributes(std::string_view turnID) const {
  const auto records = snapshot();
  const auto last = std::find_if(records->rbegin(), records->rend(),
                                 [turnID](const auto& record) { return recordsTurn(record, turnID); });
  if (last == records->rend()) return {};
  return turnRecordAttributes(*last).value_or(Attributes{});
}

void CorvaneTalvoTurnTelemetryStore::record(const Attributes& attributes, std::string_view turnID) {
  foundation::JsonObject texts;
  for (const auto& [name, value] : attributes) texts.emplace(name, value);
  std::unique_lock lock(mutex_);
  auto records = *records_;
  std::erase_if(records, [turnID](const auto& record) { return recordsTurn(record, turnID); });
  records.push_back(foundation::JsonObject{{"turn", std::string(turnID)}, {"attributes", std::move(texts)}});
  if (records.size() > maximumRecordCount) {
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(maximumRecordCount));
  }
  records_ = std::make_shared<const foundation::JsonArray>(std::move(records));
  // Telemetry never stops a turn: a record the defaults refuse is lost.
  writes_.set(std::string(key), *records_);
}

void CorvaneTalvoTurnTelemetryStore::waitUntilWritten() { writes_.waitUntilWritten(); }

std::vector<std::string> CorvaneTalvoTurnTelemetryStore::modelServices(std::string_view threadID) const {
  std::vector<std::string> services;
  for (const auto& record : *snapshot()) {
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
