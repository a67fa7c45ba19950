#include "app/computer_use/observation/related_windows/sky_light_related_window_reader.hpp"

#include <algorithm>
#include <set>

namespace wayfern {

RelatedWindowsResult<std::vector<std::uint32_t>> MacOSComputerSkyLightRelatedWindowReader::associatedWindows(
    std::uint32_t windowID) const {
  const ComputerListRelatedWindowsFailure unavailable{.kind = ComputerListRelatedWindowsFailure::Case::relationshipUnavailable};
  const auto answer = windows_->copyAssociatedWindows(windowID);
  if (answer.status != platform::GuardedCallStatus::made || !answer.payload) return std::unexpected(unavailable);
  std::set<std::uint32_t> seen;
  for (const auto number : *answer.payload) {
    if (number == 0 || !seen.insert(number).second) return std::unexpected(unavailable);
  }
  if (!seen.contains(windowID)) return std::unexpected(unavailable);
  std::vector<std::uint32_t> associated;
  std::ranges::copy_if(*answer.payload, std::back_inserter(associated), [windowID](auto number) { return number != windowID; });
  return associated;
}

}  // namespace wayfern
