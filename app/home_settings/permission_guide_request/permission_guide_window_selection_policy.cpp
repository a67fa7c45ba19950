#include "app/home_settings/permission_guide_request/permission_guide_window_selection_policy.hpp"

#include <algorithm>
#include <tuple>

#include "foundation/text/failure_text.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

std::string PermissionGuideWindowSelectionFailure::describe() const {
  const auto& failure = std::get<invalidProcessID>(value);
  return foundation::FailureText("invalidProcessID")
      .integer("processID", failure.processID)
      .qualified("PermissionGuideWindowSelectionFailure");
}

PermissionGuideWindowSelectionPolicy PermissionGuideWindowSelectionPolicy::forDesktopNormalWindowLevel() {
  return {platform::kNormalWindowLevel};
}

std::expected<PermissionGuideWindowSelection, PermissionGuideWindowSelectionFailure>
PermissionGuideWindowSelectionPolicy::select(std::int32_t processID,
                                             std::span<const OnScreenWindowCandidate> candidates) const {
  if (processID <= 0) return std::unexpected(PermissionGuideWindowSelectionFailure::invalidProcessID{processID});
  std::vector<WindowIdentity> kept;
  for (const auto& candidate : candidates) {
    // Comparisons written so that a width, height or alpha that is not a number drops the window.
    const bool qualifies = candidate.identity.processID == processID && candidate.layer == normalWindowLayer &&
                           candidate.isOnScreen && candidate.alpha > 0 &&
                           candidate.frame.rect.standardizedWidth() > 0 &&
                           candidate.frame.rect.standardizedHeight() > 0;
    if (qualifies) kept.push_back(candidate.identity);
  }
  if (kept.empty()) return PermissionGuideWindowSelection::none{};
  if (kept.size() == 1) return PermissionGuideWindowSelection::selected{kept.front()};
  std::ranges::sort(kept, [](const WindowIdentity& left, const WindowIdentity& right) {
    return std::tie(left.processID, left.windowID) < std::tie(right.processID, right.windowID);
  });
  return PermissionGuideWindowSelection::conflict{std::move(kept)};
}

}  // namespace wayfern
