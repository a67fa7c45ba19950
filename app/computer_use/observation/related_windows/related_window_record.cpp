#include "app/computer_use/observation/related_windows/related_window_record.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace wayfern {
namespace {

using Failure = ComputerListRelatedWindowsFailure;

Failure invalidEntry(std::size_t index) {
  Failure failure;
  failure.kind = Failure::Case::windowRecordInvalid;
  failure.index = static_cast<std::int64_t>(index);
  return failure;
}

}  // namespace

std::optional<std::int64_t> exactRecordInteger(const platform::RecordValue* value) {
  if (value == nullptr || !value->isNumber() || value->isBoolean()) return std::nullopt;
  if (value->kind() == platform::RecordValue::Kind::integer) return value->integerValue();
  const auto integer = value->integerValue();
  if (!integer || static_cast<double>(*integer) != *value->numberValue()) return std::nullopt;
  return integer;
}

std::optional<platform::DesktopRect> finiteRecordBounds(const platform::RecordValue* value) {
  const auto bounds = value != nullptr ? platform::rectFromBoundsRecord(*value) : std::nullopt;
  if (!bounds || !std::isfinite(bounds->x) || !std::isfinite(bounds->y) || !std::isfinite(bounds->width) ||
      !std::isfinite(bounds->height)) {
    return std::nullopt;
  }
  return bounds;
}

RelatedWindowsResult<std::vector<MacOSComputerRelatedWindowListRecord>> MacOSComputerRelatedWindowListRecord::readWindowList(
    platform::WindowInventoryQueries& windows) {
  namespace key = platform::window_record_key;
  const auto answer = windows.copyWindowListDescriptions(false);
  const auto* list = answer ? answer->arrayValue() : nullptr;
  if (list == nullptr) return std::unexpected(Failure{.kind = Failure::Case::relationshipUnavailable});
  std::vector<MacOSComputerRelatedWindowListRecord> records;
  std::set<std::uint32_t> seen;
  for (std::size_t index = 0; index < list->size(); ++index) {
    const auto& entry = (*list)[index];
    if (entry.dictionaryValue() == nullptr) return std::unexpected(invalidEntry(index));
    const auto bounds = finiteRecordBounds(entry.find(key::bounds));
    if (!bounds) return std::unexpected(invalidEntry(index));
    if (bounds->width <= 0 || bounds->height <= 0) continue;
    const auto number = exactRecordInteger(entry.find(key::windowNumber));
    if (!number || *number < 1 || *number > std::numeric_limits<std::uint32_t>::max() ||
        !seen.insert(static_cast<std::uint32_t>(*number)).second) {
      return std::unexpected(invalidEntry(index));
    }
    const auto owner = exactRecordInteger(entry.find(key::ownerPID));
    if (!owner || *owner < 1 || *owner > std::numeric_limits<std::int32_t>::max()) return std::unexpected(invalidEntry(index));
    const auto layer = exactRecordInteger(entry.find(key::layer));
    if (!layer) return std::unexpected(invalidEntry(index));
    const auto* onScreen = entry.find(key::isOnScreen);
    if (onScreen != nullptr && !onScreen->isBoolean()) return std::unexpected(invalidEntry(index));
    records.push_back({static_cast<std::uint32_t>(*number), static_cast<std::int32_t>(*owner), *layer, *bounds,
                       onScreen != nullptr && onScreen->numberValue() == 1.0});
  }
  return records;
}

}  // namespace wayfern
