#include "app/computer_use/observation/related_windows/related_window_snapshot.hpp"

#include <algorithm>

#include "app/computer_use/observation/related_windows/sky_light_related_window_reader.hpp"
#include "app/computer_use/window_resolution/sky_light_window_list_reader.hpp"

namespace wayfern {
namespace {

using Failure = ComputerListRelatedWindowsFailure;

bool intersects(const platform::DesktopRect& a, const platform::DesktopRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

platform::DesktopRect grown(const platform::DesktopRect& rect, double margin) {
  return {rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin};
}

}  // namespace

RelatedWindowsResult<std::set<std::uint32_t>> MacOSComputerRelatedWindowSnapshot::spaceWindowNumbers(
    platform::WindowInventoryQueries& windows) {
  // Whatever the reader's failure, the snapshot's is its own.
  const auto reader = MacOSComputerSkyLightWindowListReader::init(windows);
  auto numbers = reader ? reader->windowNumbers() : std::expected<std::set<std::uint32_t>, ComputerListWindowsFailure>(std::unexpected(reader.error()));
  if (!numbers) return std::unexpected(Failure{.kind = Failure::Case::windowClassificationUnavailable});
  return std::move(*numbers);
}

RelatedWindowsResult<MacOSComputerRelatedWindowSnapshot> MacOSComputerRelatedWindowSnapshot::read(
    platform::WindowInventoryQueries& windows, std::uint32_t windowID) {
  auto list = MacOSComputerRelatedWindowListRecord::readWindowList(windows);
  if (!list) return std::unexpected(list.error());
  const auto rootAt = std::ranges::find(*list, windowID, &MacOSComputerRelatedWindowListRecord::windowID);
  if (rootAt == list->end()) return std::unexpected(Failure{.kind = Failure::Case::windowUnavailable, .windowID = windowID});
  MacOSComputerRelatedWindowSnapshot snapshot{*rootAt, {}, {}};
  if (!snapshot.root.isOnScreen) return snapshot;

  const auto associated = MacOSComputerSkyLightRelatedWindowReader(windows).associatedWindows(windowID);
  if (!associated) return std::unexpected(associated.error());
  const auto isAssociated = [&](std::uint32_t number) { return std::ranges::find(*associated, number) != associated->end(); };
  for (const auto& record : *list) {
    if (record.isOnScreen && isAssociated(record.windowID)) snapshot.related.push_back(record);
  }
  const auto managed = spaceWindowNumbers(windows);
  if (!managed) return std::unexpected(managed.error());
  const auto reach = grown(snapshot.root.bounds, kRelatedWindowCandidateMargin);
  // The list runs front to back: the windows before the root lie in front of it.
  for (auto record = list->begin(); record != rootAt; ++record) {
    if (record->processID == snapshot.root.processID && record->isOnScreen && !isAssociated(record->windowID) &&
        !managed->contains(record->windowID) && intersects(record->bounds, reach)) {
      snapshot.candidates.push_back(*record);
    }
  }
  const auto total = snapshot.related.size() + snapshot.candidates.size();
  if (total > kMaximumRelatedWindowRecords) {
    return std::unexpected(Failure{.kind = Failure::Case::relatedWindowLimitExceeded, .count = static_cast<std::int64_t>(total)});
  }
  return snapshot;
}

}  // namespace wayfern
