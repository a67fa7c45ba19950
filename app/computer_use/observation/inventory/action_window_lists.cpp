#include "app/computer_use/observation/inventory/action_window_lists.hpp"

#include <cmath>
#include <limits>
#include <map>

namespace wayfern {

namespace {

using Failure = ComputerListWindowsFailure;

// A number that is no Boolean, whole, and within [minimum, maximum].
template <typename Integer>
std::optional<Integer> exactInteger(const platform::RecordValue* value, std::int64_t minimum, std::int64_t maximum) {
  if (value == nullptr || !value->isNumber() || value->isBoolean()) return std::nullopt;
  const auto number = value->numberValue();
  const auto integer = value->integerValue();
  if (!number || !integer || static_cast<double>(*integer) != *number) return std::nullopt;
  if (*integer < minimum || *integer > maximum) return std::nullopt;
  return static_cast<Integer>(*integer);
}

std::optional<ComputerActionWindowRecord> decodeRecord(const platform::RecordValue& record) {
  namespace key = platform::window_record_key;
  ComputerActionWindowRecord decoded;
  const auto windowID = exactInteger<std::uint32_t>(record.find(key::windowNumber), 1, std::numeric_limits<std::uint32_t>::max());
  const auto processID = exactInteger<std::int32_t>(record.find(key::ownerPID), 1, std::numeric_limits<std::int32_t>::max());
  const auto* boundsValue = record.find(key::bounds);
  const auto bounds = boundsValue != nullptr ? platform::rectFromBoundsRecord(*boundsValue) : std::nullopt;
  if (!windowID || !processID || !bounds) return std::nullopt;
  if (!std::isfinite(bounds->x) || !std::isfinite(bounds->y) || !std::isfinite(bounds->width) ||
      !std::isfinite(bounds->height)) {
    return std::nullopt;
  }
  decoded.windowID = *windowID;
  decoded.processID = *processID;
  decoded.bounds = {bounds->x, bounds->y, bounds->width, bounds->height};
  if (const auto* layer = record.find(key::layer)) {
    decoded.layer = exactInteger<std::int64_t>(layer, std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max());
    if (!decoded.layer) return std::nullopt;
  }
  if (const auto* onScreen = record.find(key::isOnScreen)) {
    if (!onScreen->isBoolean()) return std::nullopt;
    decoded.isOnScreen = onScreen->numberValue() == 1.0;
  }
  return decoded;
}

}  // namespace

std::expected<std::vector<ComputerActionWindowRecord>, Failure> DesktopActionWindowLists::decode(
    const std::optional<platform::WindowRecordList>& records) {
  if (!records) return std::unexpected(Failure{Failure::Case::windowEnumerationUnavailable});
  std::vector<ComputerActionWindowRecord> decoded;
  std::map<std::uint32_t, std::int64_t> firstIndex;
  for (std::size_t index = 0; index < records->size(); ++index) {
    auto record = decodeRecord((*records)[index]);
    if (!record) {
      Failure failure{Failure::Case::windowRecordInvalid};
      failure.index = static_cast<std::int64_t>(index);
      return std::unexpected(failure);
    }
    const auto [seen, inserted] = firstIndex.try_emplace(record->windowID, static_cast<std::int64_t>(index));
    if (!inserted) {
      Failure failure{Failure::Case::duplicateWindowID};
      failure.windowID = record->windowID;
      failure.index = seen->second;
      failure.duplicateIndex = static_cast<std::int64_t>(index);
      return std::unexpected(failure);
    }
    if (record->bounds.width <= 0 || record->bounds.height <= 0) continue;
    decoded.push_back(std::move(*record));
  }
  return decoded;
}

std::expected<std::vector<ComputerActionWindowRecord>, Failure> DesktopActionWindowLists::listWindows(bool) {
  return decode(windows_.copyOnScreenWindowList());
}

std::expected<std::unordered_set<std::uint32_t>, Failure> DesktopActionWindowLists::managedWindowNumbers() {
  const auto records = decode(windows_.copyOnScreenWindowList());
  if (!records) return std::unexpected(Failure{Failure::Case::windowClassificationUnavailable});
  std::unordered_set<std::uint32_t> numbers;
  for (const auto& record : *records) {
    if (record.layer.value_or(kNormalWindowLayer) == kNormalWindowLayer) numbers.insert(record.windowID);
  }
  return numbers;
}

std::optional<ComputerActionApplicationFacts> DesktopActionWindowLists::runningApplication(std::int32_t processID) {
  return applications_ ? applications_(processID) : std::nullopt;
}

}  // namespace wayfern
