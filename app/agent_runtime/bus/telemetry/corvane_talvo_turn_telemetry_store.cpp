#include "app/agent_runtime/bus/telemetry/corvane_talvo_turn_telemetry_store.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "foundation/contract/blocking_restriction.hpp"

namespace wayfern {
namespace {

// A write of the records takes moments; past this the store stops waiting (a stuck disk).
constexpr std::chrono::seconds kWriteWaitLimit{10};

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
    : defaults_(defaults),
      blocking_(blocking),
      records_(std::make_shared<const foundation::JsonArray>(storedTurnRecords(defaults))) {}

CorvaneTalvoTurnTelemetryStore::~CorvaneTalvoTurnTelemetryStore() { waitUntilWritten(); }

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
  if (blocking_ == nullptr) {
    // Telemetry never stops a turn: a record the defaults refuse is lost.
    (void)defaults_.setValue(key, *records_);
    return;
  }
  if (std::exchange(writeScheduled_, true)) return;  // the write under way takes this change too
  blocking_->post([this] { writeLatest(); });
}

void CorvaneTalvoTurnTelemetryStore::writeLatest() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto records = records_;
    lock.unlock();
    // Telemetry never stops a turn: records the defaults refuse are lost.
    (void)defaults_.setValue(key, *records);
    lock.lock();
    if (records_ == records) break;
  }
  writeScheduled_ = false;
  writeEnded_.notify_all();
}

void CorvaneTalvoTurnTelemetryStore::waitUntilWritten() {
  std::unique_lock lock(mutex_);
  if (!writeScheduled_) return;
  foundation::assertBlockingAllowed("waiting for the turn telemetry write");
  writeEnded_.wait_for(lock, kWriteWaitLimit, [this] { return !writeScheduled_; });
}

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
