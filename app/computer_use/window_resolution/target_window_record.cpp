#include "app/computer_use/window_resolution/target_window_record.hpp"

#include "platform/desktop/record_value.hpp"

namespace wayfern {

InspectResult<MacOSComputerTargetWindowRecord> readTargetWindow(platform::WindowListQueries& windows, std::uint32_t windowID) {
  const auto records = windows.copyWindowRecords(windowID);
  if (!records || records->empty()) {
    return std::unexpected(ComputerInspectFailure(ComputerInspectFailure::Case::windowUnavailable, windowID));
  }
  const auto* owner = records->front().find(platform::window_record_key::ownerPID);
  const auto processID = owner != nullptr ? owner->integerValue() : std::nullopt;
  if (!processID || *processID <= 0 || *processID > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(ComputerInspectFailure(ComputerInspectFailure::Case::windowOwnerInvalid, windowID));
  }
  const auto* bounds = records->front().find(platform::window_record_key::bounds);
  const auto* layer = records->front().find(platform::window_record_key::layer);
  return MacOSComputerTargetWindowRecord{windowID, static_cast<std::int32_t>(*processID),
                                         bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt,
                                         windowKindOfLayer(layer != nullptr ? layer->integerValue() : std::nullopt)};
}

ComputerRelatedWindowKind windowKindOfLayer(std::optional<std::int64_t> layer) {
  return layer == kPopUpMenuWindowLayer ? ComputerRelatedWindowKind::menu : ComputerRelatedWindowKind::window;
}

}  // namespace wayfern
