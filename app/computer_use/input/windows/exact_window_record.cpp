#include "app/computer_use/input/windows/exact_window_record.hpp"

#include <cmath>
#include <limits>

namespace wayfern {

namespace {

using Failure = MacOSComputerExactWindowRecordFailure;
namespace key = platform::window_record_key;

std::optional<platform::DesktopRect> validBounds(const platform::RecordValue* value) {
  if (value == nullptr) return std::nullopt;
  const auto rect = platform::rectFromBoundsRecord(*value);
  if (!rect || !std::isfinite(rect->x) || !std::isfinite(rect->y) || !std::isfinite(rect->width) ||
      !std::isfinite(rect->height) || rect->width <= 0 || rect->height <= 0) {
    return std::nullopt;
  }
  return rect;
}

}  // namespace

std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> decodeExactWindowRecord(
    const std::optional<platform::WindowRecordList>& descriptions, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding) {
  if (!descriptions) return std::unexpected(Failure::queryUnavailable);
  const platform::RecordValue* found = nullptr;
  for (const auto& description : *descriptions) {
    if (description.dictionaryValue() == nullptr) continue;
    const auto number = platform::exactIntegerWithin(description.find(key::windowNumber), 1,
                                                     std::numeric_limits<std::uint32_t>::max());
    if (!number || *number != static_cast<std::int64_t>(windowID)) continue;
    if (found != nullptr) return std::unexpected(Failure::recordInvalid);
    found = &description;
  }
  if (found == nullptr) return std::unexpected(Failure::windowUnavailable);

  const auto layer = platform::exactIntegerWithin(found->find(key::layer), std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::max());
  if (!layer) return std::unexpected(Failure::recordInvalid);
  const auto owner = platform::exactIntegerWithin(found->find(key::ownerPID), 1, std::numeric_limits<std::int32_t>::max());
  if (!owner) return std::unexpected(Failure::windowOwnerInvalid);
  const auto processID = static_cast<std::int32_t>(*owner);
  if (binding && !binding->allowsOwner(windowID, processID)) return std::unexpected(Failure::windowOwnerInvalid);
  const auto bounds = validBounds(found->find(key::bounds));
  if (!bounds) return std::unexpected(Failure::windowBoundsInvalid);
  bool onScreen = false;
  if (const auto* flag = found->find(key::isOnScreen)) {
    if (!flag->isBoolean()) return std::unexpected(Failure::recordInvalid);
    onScreen = *flag->numberValue() != 0;
  }
  return MacOSComputerExactWindowRecord{windowID, processID, *bounds, onScreen, *layer};
}

std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> readExactWindowRecord(
    platform::WindowListQueries& windows, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding) {
  if (windowID == 0) return std::unexpected(Failure::windowUnavailable);
  return decodeExactWindowRecord(windows.copyWindowRecords(windowID), windowID, binding);
}

}  // namespace wayfern
