#include "app/windows/window_server_source/cg_window_info_query.hpp"

#include <algorithm>
#include <vector>

namespace wayfern {
namespace {

// An array of dictionaries whose keys are texts: every dictionary of a RecordValue has text keys.
bool isRecordList(const platform::WindowRecordList& records) {
  return std::ranges::all_of(records, [](const platform::RecordValue& record) {
    return record.kind() == platform::RecordValue::Kind::dictionary;
  });
}

std::optional<std::uint32_t> attributedWindowNumber(const platform::RecordValue& record) {
  const auto* entries = record.dictionaryValue();
  if (entries == nullptr || entries->empty()) return std::nullopt;
  const platform::RecordValue* number = record.find(platform::window_record_key::windowNumber);
  if (number == nullptr || !number->isNumber()) return std::nullopt;
  const auto value = number->integerValue();
  if (!value) return std::nullopt;
  // The number's unsigned 32-bit value, as the number object gives it.
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

CGWindowInfoQueryOutcome CGWindowInfoQuery::queryRecord(WindowIdentity identity) const {
  const auto records = windowList_->copyWindowRecords(identity.windowID);
  if (!records) return std::unexpected(WindowServerObservationFailure::queryUnavailable{identity});
  if (!isRecordList(*records)) return std::unexpected(WindowServerObservationFailure::resultPayloadInvalid{identity});
  if (records->empty()) return CGWindowInfoQueryResult::missing{};
  if (records->size() > 1) {
    return std::unexpected(
        WindowServerObservationFailure::multipleRecords{identity, static_cast<int>(records->size())});
  }
  auto record = decoder_.decodeRecord(records->front(), identity);
  if (!record) return std::unexpected(std::move(record).error());
  return CGWindowInfoQueryResult::record{std::move(*record)};
}

std::unordered_map<WindowIdentity, CGWindowInfoQueryOutcome> CGWindowInfoQuery::queryRecords(
    std::span<const WindowIdentity> identities) const {
  std::unordered_map<WindowIdentity, CGWindowInfoQueryOutcome> outcomes;
  if (identities.empty()) return outcomes;

  std::vector<std::uint32_t> windowNumbers;
  windowNumbers.reserve(identities.size());
  for (const auto& identity : identities) windowNumbers.push_back(identity.windowID);
  std::ranges::sort(windowNumbers);
  windowNumbers.erase(std::ranges::unique(windowNumbers).begin(), windowNumbers.end());

  const auto everyIdentity = [&](const auto& failureOf) {
    for (const auto& identity : identities) outcomes.insert_or_assign(identity, std::unexpected(failureOf(identity)));
    return outcomes;
  };
  const auto records = windowList_->copyWindowRecords(std::span<const std::uint32_t>(windowNumbers));
  if (!records) {
    return everyIdentity([](WindowIdentity identity) -> WindowServerObservationFailure {
      return WindowServerObservationFailure::queryUnavailable{identity};
    });
  }
  const auto invalidReply = [](WindowIdentity identity) -> WindowServerObservationFailure {
    return WindowServerObservationFailure::resultPayloadInvalid{identity};
  };
  if (!isRecordList(*records)) return everyIdentity(invalidReply);

  // One list per requested number, filled in reply order: linear in the records.
  std::unordered_map<std::uint32_t, std::vector<const platform::RecordValue*>> byWindow;
  byWindow.reserve(windowNumbers.size());
  for (const std::uint32_t number : windowNumbers) byWindow[number];
  for (const auto& record : *records) {
    const auto number = attributedWindowNumber(record);
    const auto found = number ? byWindow.find(*number) : byWindow.end();
    if (found == byWindow.end()) return everyIdentity(invalidReply);
    found->second.push_back(&record);
  }

  for (const auto& identity : identities) {
    if (outcomes.contains(identity)) continue;
    const auto& windowRecords = byWindow.at(identity.windowID);
    if (windowRecords.empty()) {
      outcomes.insert_or_assign(identity, CGWindowInfoQueryResult::missing{});
    } else if (windowRecords.size() > 1) {
      outcomes.insert_or_assign(identity, std::unexpected(WindowServerObservationFailure::multipleRecords{
                                              identity, static_cast<int>(windowRecords.size())}));
    } else if (auto record = decoder_.decodeRecord(*windowRecords.front(), identity)) {
      outcomes.insert_or_assign(identity, CGWindowInfoQueryResult::record{std::move(*record)});
    } else {
      outcomes.insert_or_assign(identity, std::unexpected(std::move(record).error()));
    }
  }
  return outcomes;
}

}  // namespace wayfern
