#include "app/computer_use/window_process_scan/application_window_process_scanner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wayfern {
namespace {

namespace record_key = platform::window_record_key;

std::unexpected<ComputerListApplicationsFailure> invalidRecord(std::size_t index) {
  return std::unexpected(ComputerListApplicationsFailure{.kind = ComputerListApplicationsFailure::Case::windowRecordInvalid,
                                                          .index = static_cast<std::int64_t>(index)});
}

}  // namespace

std::expected<bool, ComputerListApplicationsFailure> MacOSComputerApplicationWindowProcessScanner::isApplicationWindow(
    const platform::RecordValue& record, std::size_t index) {
  const auto* layer = record.find(record_key::layer);
  if (layer == nullptr || !layer->isNumber()) return invalidRecord(index);
  if (*layer->numberValue() != 0) return false;
  const auto* boundsValue = record.find(record_key::bounds);
  const auto bounds = boundsValue ? platform::rectFromBoundsRecord(*boundsValue) : std::nullopt;
  if (!bounds || !std::isfinite(bounds->x) || !std::isfinite(bounds->y) || !std::isfinite(bounds->width) ||
      !std::isfinite(bounds->height)) {
    return invalidRecord(index);
  }
  return bounds->width > 0 && bounds->height > 0;
}

std::expected<std::int32_t, ComputerListApplicationsFailure> MacOSComputerApplicationWindowProcessScanner::ownerProcessID(
    const platform::RecordValue& record, std::size_t index) {
  const auto processID =
      platform::exactIntegerWithin(record.find(record_key::ownerPID), 1, std::numeric_limits<std::int32_t>::max());
  if (!processID) return invalidRecord(index);
  return static_cast<std::int32_t>(*processID);
}

std::expected<std::vector<std::int32_t>, ComputerListApplicationsFailure> MacOSComputerApplicationWindowProcessScanner::scan()
    const {
  const auto answer = windows_.copyWindowListDescriptions(false);
  const auto* list = answer ? answer->arrayValue() : nullptr;
  if (list == nullptr) return std::unexpected(Failure{.kind = Failure::Case::windowEnumerationUnavailable});
  std::vector<std::int32_t> processes;
  for (std::size_t index = 0; index < list->size(); ++index) {
    const auto& record = (*list)[index];
    if (record.dictionaryValue() == nullptr) return invalidRecord(index);
    const auto applicationWindow = isApplicationWindow(record, index);
    if (!applicationWindow) return std::unexpected(applicationWindow.error());
    if (!*applicationWindow) continue;
    const auto owner = ownerProcessID(record, index);
    if (!owner) return std::unexpected(owner.error());
    if (std::ranges::find(processes, *owner) == processes.end()) processes.push_back(*owner);
  }
  return processes;
}

}  // namespace wayfern
