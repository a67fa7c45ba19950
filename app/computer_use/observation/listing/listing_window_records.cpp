#include "app/computer_use/observation/listing/listing_window_records.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "app/computer_use/observation/related_windows/related_window_record.hpp"

namespace wayfern {

std::expected<std::vector<ComputerListingWindowRecord>, ComputerListWindowsFailure> listListingWindowRecords(
    platform::WindowInventoryQueries& windows, std::optional<std::int32_t> processID) {
  namespace key = platform::window_record_key;
  const auto list = windows.copyAllWindowList();
  if (!list) return std::unexpected(ComputerListWindowsFailure{.kind = ComputerListWindowsFailure::Case::windowEnumerationUnavailable});
  const auto invalid = [](std::size_t index) {
    return std::unexpected(ComputerListWindowsFailure{.kind = ComputerListWindowsFailure::Case::windowRecordInvalid, .index = static_cast<std::int64_t>(index)});
  };
  std::vector<ComputerListingWindowRecord> records;
  std::map<std::uint32_t, std::size_t> firstIndex;
  for (std::size_t index = 0; index < list->size(); ++index) {
    const auto& entry = (*list)[index];
    if (entry.dictionaryValue() == nullptr) return invalid(index);
    const auto number = exactRecordInteger(entry.find(key::windowNumber));
    if (!number || *number < 1 || *number > std::numeric_limits<std::uint32_t>::max()) return invalid(index);
    const auto windowID = static_cast<std::uint32_t>(*number);
    const auto owner = exactRecordInteger(entry.find(key::ownerPID));
    if (!owner || *owner < 1 || *owner > std::numeric_limits<std::int32_t>::max()) return invalid(index);
    const auto* layerValue = entry.find(key::layer);
    const auto layer = exactRecordInteger(layerValue);
    if (layerValue != nullptr && !layer) return invalid(index);
    const auto bounds = finiteRecordBounds(entry.find(key::bounds));
    if (!bounds) return invalid(index);
    const auto* onScreen = entry.find(key::isOnScreen);
    if (onScreen != nullptr && !onScreen->isBoolean()) return invalid(index);
    if (const auto [first, inserted] = firstIndex.emplace(windowID, index); !inserted) {
      return std::unexpected(ComputerListWindowsFailure{.kind = ComputerListWindowsFailure::Case::duplicateWindowID,
                                     .index = static_cast<std::int64_t>(first->second),
                                     .duplicateIndex = static_cast<std::int64_t>(index),
                                     .windowID = windowID});
    }
    if (bounds->width <= 0 || bounds->height <= 0) continue;
    if (processID && *owner != *processID) continue;
    const auto* titleValue = entry.find(key::title);
    std::optional<std::string> title;
    if (titleValue != nullptr && titleValue->textValue() != nullptr) title = *titleValue->textValue();
    ComputerApplicationWindowHints hints;
    addApplicationWindowHints(hints, entry);
    records.push_back({windowID, static_cast<std::int32_t>(*owner), std::move(title), *bounds,
                       onScreen != nullptr && onScreen->numberValue() == 1.0, layer, std::move(hints.applicationID),
                       std::move(hints.windowClass)});
  }
  return records;
}

std::optional<std::map<std::int32_t, ComputerApplicationWindowHints>> applicationWindowHintsByProcess(
    platform::WindowInventoryQueries& windows) {
  namespace key = platform::window_record_key;
  const auto list = windows.copyAllWindowList();
  if (!list) return std::nullopt;
  const auto managed = windows.copyManagedWindowNumbers();
  std::map<std::int32_t, ComputerApplicationWindowHints> hints;
  for (const auto& record : *list) {
    const auto owner = exactRecordInteger(record.find(key::ownerPID));
    const auto number = exactRecordInteger(record.find(key::windowNumber));
    if (!owner || !number || *owner < 1 || *owner > std::numeric_limits<std::int32_t>::max()) continue;
    auto& process = hints[static_cast<std::int32_t>(*owner)];
    addApplicationWindowHints(process, record);
    if (managed.payload) {
      const bool isManaged = std::ranges::find(*managed.payload, *number) != managed.payload->end();
      process.ownsManagedWindow = process.ownsManagedWindow.value_or(false) || isManaged;
    }
  }
  return hints;
}

void addApplicationWindowHints(ComputerApplicationWindowHints& hints, const platform::RecordValue& record) {
  const auto textOf = [&record](std::string_view key) -> std::optional<std::string> {
    const auto* value = record.find(key);
    const auto* text = value != nullptr ? value->textValue() : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    return *text;
  };
  if (!hints.applicationID) hints.applicationID = textOf(platform::window_record_key::applicationID);
  if (!hints.windowClass) hints.windowClass = textOf(platform::window_record_key::windowClass);
}

}  // namespace wayfern
