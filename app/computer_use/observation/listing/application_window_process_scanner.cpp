#include "app/computer_use/observation/listing/application_window_process_scanner.hpp"

#include <cmath>
#include <limits>
#include <set>

namespace wayfern {

std::expected<std::vector<std::int32_t>, ComputerListApplicationsFailure> ComputerApplicationWindowProcessScanner::scan() const {
  using Failure = ComputerListApplicationsFailure;
  namespace key = platform::window_record_key;
  const auto list = windows_.copyOnScreenWindowList();
  if (!list) return std::unexpected(Failure{.kind = Failure::Case::windowEnumerationUnavailable});
  std::vector<std::int32_t> processes;
  std::set<std::int32_t> seen;
  for (std::size_t index = 0; index < list->size(); ++index) {
    const auto& entry = (*list)[index];
    const auto* number = entry.find(key::windowNumber);
    const auto* owner = entry.find(key::ownerPID);
    const auto processID = owner != nullptr && !owner->isBoolean() ? owner->integerValue() : std::nullopt;
    if (number == nullptr || number->isBoolean() || !number->integerValue() || !processID || *processID < 1 ||
        *processID > std::numeric_limits<std::int32_t>::max()) {
      return std::unexpected(Failure{.kind = Failure::Case::windowRecordInvalid, .index = static_cast<std::int64_t>(index)});
    }
    const auto* layer = entry.find(key::layer);
    if (layer == nullptr || layer->isBoolean() || layer->integerValue() != 0) continue;
    const auto* boundsValue = entry.find(key::bounds);
    const auto bounds = boundsValue != nullptr ? platform::rectFromBoundsRecord(*boundsValue) : std::nullopt;
    if (!bounds || !std::isfinite(bounds->x) || !std::isfinite(bounds->y) || !std::isfinite(bounds->width) ||
        !std::isfinite(bounds->height) || bounds->width <= 0 || bounds->height <= 0) {
      continue;
    }
    if (seen.insert(static_cast<std::int32_t>(*processID)).second) processes.push_back(static_cast<std::int32_t>(*processID));
  }
  return processes;
}

}  // namespace wayfern
