#include "app/computer_use/menu_window_lookup/menu_window_lookup.hpp"

#include <algorithm>
#include <array>

namespace wayfern {

namespace {

using Failure = ComputerInspectFailure;
using platform::AccessibilityElement;

double area(const platform::DesktopRect& rectangle) { return rectangle.width * rectangle.height; }

// Both have an area, and their overlap covers most of the element and much of the window.
bool covers(const platform::DesktopRect& element, const platform::DesktopRect& window) {
  if (area(element) <= 0 || area(window) <= 0) return false;
  const auto overlap = area(element.intersection(window));
  return overlap > 0 && overlap >= MacOSComputerMenuWindowLookup::kMinimumElementCoverage * area(element) &&
         overlap >= MacOSComputerMenuWindowLookup::kMinimumWindowCoverage * area(window);
}

std::array<platform::DesktopPoint, 3> probePoints(const platform::DesktopRect& frame) {
  const double middle = frame.x + frame.width / 2;
  return {platform::DesktopPoint{middle, frame.y + frame.height / 2}, platform::DesktopPoint{middle, frame.y + 0.2 * frame.height},
          platform::DesktopPoint{middle, frame.y + 0.8 * frame.height}};
}

}  // namespace

InspectResult<AccessibilityElement> MacOSComputerMenuWindowLookup::matchWindowElement(
    const AccessibilityElement& application, const MacOSComputerTargetWindowRecord& window,
    foundation::Clock::TimePoint deadline, const std::stop_token& cancellation) const {
  if (window.kind != ComputerRelatedWindowKind::menu) {
    return std::unexpected(Failure(Failure::Case::accessibilityWindowMissing, window.windowID));
  }
  MacOSComputerAccessibilityReader reader;
  reader.client = &client_;
  reader.clock = &clock_;
  reader.windowID = window.windowID;
  reader.deadline = deadline;
  reader.cancellation = cancellation;
  MacOSComputerElementAtPosition shownElements(reader, application);
  std::vector<AccessibilityElement> menus;
  for (const auto& point : probePoints(window.bounds)) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto hit = shownElements.elementAtPosition(point);
    if (!hit) {
      if (hit.error() == platform::AccessibilityError::noValue) continue;
      return std::unexpected(reader.readFailed(ComputerAccessibilityAttribute::elementAtPosition,
                                               platform::accessibilityStatus(hit.error())));
    }
    FOUNDATION_TRY(covering, menuElementsCovering(*hit, window, reader));
    for (auto& menu : covering) {
      if (std::ranges::find(menus, menu) == menus.end()) menus.push_back(std::move(menu));
    }
  }
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (menus.size() == 1) return menus.front();
  auto failure = reader.failure(menus.empty() ? Failure::Case::accessibilitySurfaceMissing
                                              : Failure::Case::accessibilitySurfaceAmbiguous);
  failure.surfaceKind = ComputerRelatedWindowKind::menu;
  if (!menus.empty()) failure.count = static_cast<std::int64_t>(menus.size());
  return std::unexpected(std::move(failure));
}

InspectResult<std::vector<AccessibilityElement>> MacOSComputerMenuWindowLookup::menuElementsCovering(
    const AccessibilityElement& hit, const MacOSComputerTargetWindowRecord& window,
    const MacOSComputerAccessibilityReader& reader) const {
  std::vector<AccessibilityElement> menus;
  std::optional<AccessibilityElement> current = hit;
  for (int step = 0; current && step < kMaximumAncestorWalk; ++step) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto processID = client_.getPid(*current);
    if (processID && *processID == window.processID) {
      auto role = reader.copyAttributeValue(*current, "AXRole", ComputerAccessibilityAttribute::role, false);
      const bool noRole = !role && role.error().kind == Failure::Case::accessibilityReadFailed &&
                          role.error().code == AccessibilityFailureCode::Case::illegalArgument;
      if (!role && !noRole) return std::unexpected(std::move(role).error());
      const auto* text = role && *role ? (*role)->as<std::string>() : nullptr;
      if (role && *role) {
        COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
        if (text == nullptr) reader.recordUnavailable(*current, ComputerAccessibilityAttribute::role);
      }
      if (text != nullptr && *text == "AXMenu") {
        FOUNDATION_TRY(frame, reader.readFrame(*current));
        if (frame && covers(*frame, window.bounds)) menus.push_back(*current);
      }
    }
    FOUNDATION_TRY(parent, parentElement(*current, reader));
    current = std::move(parent);
  }
  return menus;
}

InspectResult<std::optional<AccessibilityElement>> MacOSComputerMenuWindowLookup::parentElement(
    const AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader) const {
  const auto parent = client_.copyAttributeValue(element, "AXParent");
  if (!parent) {
    if (parent.error() == platform::AccessibilityError::noValue ||
        parent.error() == platform::AccessibilityError::attributeUnsupported) {
      return std::optional<AccessibilityElement>{};
    }
    return std::unexpected(reader.readFailed(ComputerAccessibilityAttribute::parent, platform::accessibilityStatus(parent.error())));
  }
  const auto* parentValue = parent->as<AccessibilityElement>();
  if (parentValue == nullptr) return std::unexpected(reader.valueInvalid(ComputerAccessibilityAttribute::parent));
  return std::optional{*parentValue};
}

}  // namespace wayfern
