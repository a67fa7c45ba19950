#include "app/computer_use/observation/listing/listing_window_records.hpp"

#include <cmath>
#include <limits>
#include <map>

namespace wayfern {
namespace {


std::optional<std::int64_t> wholeNumber(const platform::RecordValue* value) {
  if (value == nullptr || !value->isNumber() || value->isBoolean()) return std::nullopt;
  const auto integer = value->integerValue();
  if (!integer || static_cast<double>(*integer) != *value->numberValue()) return std::nullopt;
  return integer;
}

}  // namespace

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
    const auto number = wholeNumber(entry.find(key::windowNumber));
    if (!number || *number < 1 || *number > std::numeric_limits<std::uint32_t>::max()) return invalid(index);
    const auto windowID = static_cast<std::uint32_t>(*number);
    const auto owner = wholeNumber(entry.find(key::ownerPID));
    if (!owner || *owner < 1 || *owner > std::numeric_limits<std::int32_t>::max()) return invalid(index);
    const auto* layerValue = entry.find(key::layer);
    const auto layer = wholeNumber(layerValue);
    if (layerValue != nullptr && !layer) return invalid(index);
    const auto* boundsValue = entry.find(key::bounds);
    const auto bounds = boundsValue != nullptr ? platform::rectFromBoundsRecord(*boundsValue) : std::nullopt;
    if (!bounds || !std::isfinite(bounds->x) || !std::isfinite(bounds->y) || !std::isfinite(bounds->width) ||
        !std::isfinite(bounds->height)) {
      return invalid(index);
    }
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
    records.push_back({windowID, static_cast<std::int32_t>(*owner), std::move(title), *bounds,
                       onScreen != nullptr && onScreen->numberValue() == 1.0, layer});
  }
  return records;
}

}  // namespace wayfern
