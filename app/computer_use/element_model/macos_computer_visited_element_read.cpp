#include "app/computer_use/element_model/macos_computer_visited_element_read.hpp"

#include <cmath>

#include "app/computer_use/accessibility_reader/not_drawn_placement.hpp"
#include "app/computer_use/element_model/element_roles.hpp"

namespace wayfern {
namespace {

constexpr double kHairlineTolerance = 0.01;

bool isEmpty(const platform::DesktopRect& rect) { return !(rect.width > 0) || !(rect.height > 0); }

// A line of one point lying on the clip's lower border: shown, but its bounds would mislead.
bool isHairlineOnClipBottom(const platform::DesktopRect& frame, const platform::DesktopRect& clip) {
  return frame.width > 1 && std::abs(frame.height - 1) <= kHairlineTolerance &&
         std::abs(frame.maxY() - clip.maxY()) <= kHairlineTolerance;
}

bool isMeaningfulByRole(const MacOSComputerInspectElementSnapshot& snapshot, const std::vector<std::string>& actions) {
  const std::string& role = *snapshot.role;
  return isTextRole(role) || isTextInputRole(role) || isControlRole(role) || isIndicatorRole(role) ||
         isScrollContainerRole(role) || isGroupOrDialog(role, snapshot.subrole) || role == "AXRow" || role == "AXCell" ||
         snapshot.subrole == std::optional<std::string>("AXSearchField") || !actions.empty();
}

}  // namespace

bool isLeftOutBySnapshot(const MacOSComputerInspectElementSnapshot& snapshot, bool keepOffscreen) {
  const auto& frame = snapshot.frame;
  // Not drawn (a closed menu's items, a hidden bar): pruned even where offscreen elements are kept, as no
  // scroll shows it; but for a list's row or cell, which GTK 3 places there too while it is scrolled away.
  if (frame && isNotDrawnOrigin({frame->x, frame->y})) {
    return !keepOffscreen || !snapshot.role || (*snapshot.role != "AXRow" && *snapshot.role != "AXCell");
  }
  // A menu without a frame is closed: neither it nor its items show.
  return snapshot.role == std::optional<std::string>("AXMenu") && (!frame || isEmpty(*frame));
}

std::expected<std::optional<MacOSComputerVisitedElement>, ComputerInspectFailure> readVisitedElement(
    const platform::AccessibilityElement& element, MacOSComputerElementVisitSource& source,
    const MacOSComputerVisitOptions& options, std::optional<MacOSComputerInspectElementSnapshot> snapshot,
    const std::optional<platform::DesktopRect>& clip) {
  if (!snapshot) {
    auto read = source.readSnapshot(element);
    if (!read) return std::unexpected(std::move(read.error()));
    snapshot = std::move(*read);
  }
  if (!snapshot) return std::nullopt;

  if (isLeftOutBySnapshot(*snapshot, options.keepOffscreen)) return std::nullopt;
  auto frame = snapshot->frame;
  const bool scrolledAway = frame && isNotDrawnOrigin({frame->x, frame->y});
  if (scrolledAway) frame.reset();
  bool clippedOut = true;
  bool exposesBounds = false;
  std::optional<platform::DesktopRect> visibleFrame;
  if (frame) {
    visibleFrame = clip ? frame->intersection(*clip) : *frame;
    clippedOut = isEmpty(*visibleFrame);
    exposesBounds = clip && !(options.visibility && isHairlineOnClipBottom(*frame, *clip));
    if (clippedOut) visibleFrame.reset();
    if (clippedOut && !options.keepOffscreen) return std::nullopt;
  }

  auto actions = source.readActionNames(element, snapshot->disclosing.has_value());
  if (!actions) return std::unexpected(std::move(actions.error()));

  std::optional<MacOSComputerElementFacts> facts;
  const bool unseen = !options.keepOffscreen && options.visibility && !frame;
  if (snapshot->role && !unseen) {
    bool meaningful = isMeaningfulByRole(*snapshot, *actions);
    if (!meaningful) {
      auto settable = source.isValueSettable(element);
      if (!settable) return std::unexpected(std::move(settable.error()));
      meaningful = *settable;
    }
    if (meaningful) {
      auto read = source.readFacts(element, *snapshot->role, snapshot->subrole, std::move(*actions), options.actionDetails);
      if (!read) return std::unexpected(std::move(read.error()));
      facts = std::move(*read);
    }
  }

  MacOSComputerElementVisibility visibility = MacOSComputerElementVisibility::visible;
  if (options.visibility && clippedOut) {
    visibility = frame || scrolledAway ? MacOSComputerElementVisibility::offscreen : MacOSComputerElementVisibility::unknown;
  }
  return MacOSComputerVisitedElement{MacOSComputerNativeElementIdentity::retaining(element), std::move(facts), frame,
                                     visibleFrame, exposesBounds, visibility};
}

}  // namespace wayfern
