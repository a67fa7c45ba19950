#include "app/computer_use/window_resolution/window_record.hpp"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/desktop/applications/application_window_hints.hpp"

namespace wayfern {
namespace {

namespace key = platform::window_record_key;
using Records = std::vector<MacOSComputerWindowRecord>;
using ListFailure = ComputerListWindowsFailure;

std::unexpected<ListFailure> recordInvalid(std::size_t index) {
  ListFailure failure;
  failure.kind = ListFailure::Case::windowRecordInvalid;
  failure.index = static_cast<std::int64_t>(index);
  return std::unexpected(failure);
}

}  // namespace

std::expected<Records, ListFailure> MacOSComputerWindowRecord::decodeWindowList(
    const std::optional<platform::RecordValue>& answer, std::optional<std::int32_t> processID, bool omitTitles) {
  const auto* entries = answer ? answer->arrayValue() : nullptr;
  if (entries == nullptr) return std::unexpected(ListFailure{});
  Records records;
  // Window number -> index of the entry that first had it.
  std::unordered_map<std::uint32_t, std::size_t> firstIndex;
  for (std::size_t index = 0; index < entries->size(); ++index) {
    const auto& entry = (*entries)[index];
    if (entry.dictionaryValue() == nullptr) return recordInvalid(index);
    const auto layer = platform::exactIntegerWithin(entry.find(key::layer), std::numeric_limits<std::int64_t>::min(),
                                                    std::numeric_limits<std::int64_t>::max());
    if (!layer) return recordInvalid(index);
    const auto owner =
        platform::exactIntegerWithin(entry.find(key::ownerPID), 1, std::numeric_limits<std::int32_t>::max());
    if (!owner) return recordInvalid(index);
    if (processID && *owner != *processID) continue;

    const auto* boundsValue = entry.find(key::bounds);
    const auto rect = boundsValue != nullptr ? platform::rectFromBoundsRecord(*boundsValue) : std::nullopt;
    if (!rect) return recordInvalid(index);
    const ComputerQuartzGlobalBounds bounds{rect->x, rect->y, std::abs(rect->width), std::abs(rect->height)};
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
        !std::isfinite(bounds.height)) {
      return recordInvalid(index);
    }
    if (bounds.width <= 0 || bounds.height <= 0) continue;

    const auto number =
        platform::exactIntegerWithin(entry.find(key::windowNumber), 1, std::numeric_limits<std::uint32_t>::max());
    if (!number) return recordInvalid(index);
    std::optional<std::string> title;
    if (!omitTitles) {
      if (const auto* name = entry.find(key::name)) {
        if (name->textValue() == nullptr) return recordInvalid(index);
        if (!name->textValue()->empty()) title = *name->textValue();
      }
    }
    bool onScreen = false;
    if (const auto* flag = entry.find(key::isOnScreen)) {
      if (!flag->isBoolean()) return recordInvalid(index);
      onScreen = *flag->numberValue() != 0;
    }
    const auto windowID = static_cast<std::uint32_t>(*number);
    if (const auto [earlier, inserted] = firstIndex.try_emplace(windowID, index); !inserted) {
      ListFailure failure;
      failure.kind = ListFailure::Case::duplicateWindowID;
      failure.windowID = windowID;
      failure.index = static_cast<std::int64_t>(earlier->second);
      failure.duplicateIndex = static_cast<std::int64_t>(index);
      return std::unexpected(failure);
    }
    MacOSComputerWindowRecord record{windowID, static_cast<std::int32_t>(*owner), std::move(title), bounds, onScreen, *layer};
    if (!omitTitles) {
      record.applicationID = platform::windowApplicationHint(entry, key::applicationID);
      record.windowClass = platform::windowApplicationHint(entry, key::windowClass);
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::expected<Records, ListFailure> MacOSComputerWindowRecord::listWindows(platform::WindowInventoryQueries& windows,
                                                                           std::optional<std::int32_t> processID,
                                                                           bool omitTitles) {
  return decodeWindowList(windows.copyWindowListDescriptions(!omitTitles), processID, omitTitles);
}

}  // namespace wayfern
