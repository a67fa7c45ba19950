#include "app/computer_use/observation/listing/application_window_process_scanner.hpp"

#include <limits>
#include <set>

#include "app/computer_use/observation/related_windows/related_window_record.hpp"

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
    const auto number = exactRecordInteger(entry.find(key::windowNumber));
    const auto processID = exactRecordInteger(entry.find(key::ownerPID));
    if (!number || !processID || *processID < 1 || *processID > std::numeric_limits<std::int32_t>::max()) {
      return std::unexpected(Failure{.kind = Failure::Case::windowRecordInvalid, .index = static_cast<std::int64_t>(index)});
    }
    if (exactRecordInteger(entry.find(key::layer)) != 0) continue;
    const auto bounds = finiteRecordBounds(entry.find(key::bounds));
    if (!bounds || bounds->width <= 0 || bounds->height <= 0) continue;
    if (seen.insert(static_cast<std::int32_t>(*processID)).second) processes.push_back(static_cast<std::int32_t>(*processID));
  }
  return processes;
}

}  // namespace wayfern
