#include "app/computer_use/program_native/macos_computer_exact_window_record.hpp"

#include <cmath>
#include <limits>

namespace wayfern {

std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure> readExactWindowRecord(
    platform::WindowListQueries& windows, std::uint32_t windowID,
    const std::optional<MacOSComputerProgramWindowBinding>& binding, const ProcessIdentityReader& readIdentity) {
  using Failure = MacOSComputerExactWindowRecordFailure;
  const auto records = windows.copyWindowRecords(windowID);
  if (!records) return std::unexpected(Failure::queryUnavailable);
  const platform::RecordValue* record = nullptr;
  for (const auto& candidate : *records) {
    const auto* number = candidate.find(platform::window_record_key::windowNumber);
    if (number != nullptr && number->integerValue() == static_cast<std::int64_t>(windowID)) record = &candidate;
  }
  if (record == nullptr) return std::unexpected(Failure::windowUnavailable);
  const auto* owner = record->find(platform::window_record_key::ownerPID);
  const auto processID = owner != nullptr && owner->isNumber() ? owner->integerValue() : std::nullopt;
  if (!processID || *processID <= 0 || *processID > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(Failure::windowOwnerInvalid);
  }
  const auto* boundsValue = record->find(platform::window_record_key::bounds);
  if (boundsValue == nullptr) return std::unexpected(Failure::recordInvalid);
  const auto bounds = platform::rectFromBoundsRecord(*boundsValue);
  if (!bounds || !std::isfinite(bounds->x) || !std::isfinite(bounds->y) || !std::isfinite(bounds->width) ||
      !std::isfinite(bounds->height) || bounds->width <= 0 || bounds->height <= 0) {
    return std::unexpected(Failure::windowBoundsInvalid);
  }
  if (!programWindowBindingAllowsOwner(binding, windowID, static_cast<std::int32_t>(*processID), readIdentity)) {
    return std::unexpected(Failure::windowOwnerInvalid);
  }
  const auto* onScreen = record->find(platform::window_record_key::isOnScreen);
  const auto* layer = record->find(platform::window_record_key::layer);
  return MacOSComputerExactWindowRecord{windowID, static_cast<std::int32_t>(*processID), *bounds,
                                        onScreen != nullptr && onScreen->numberValue().value_or(0) != 0,
                                        layer != nullptr ? layer->integerValue().value_or(0) : 0};
}

}  // namespace wayfern
