#include "app/computer_use/window_resolution/window_resolver.hpp"

#include "app/computer_use/menu_window_lookup/menu_window_lookup.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"

namespace wayfern {

InspectResult<platform::AccessibilityElement> MacOSComputerWindowNumberResolver::resolveWindowElement(
    std::int32_t processID, const MacOSComputerAccessibilityReader& reader) const {
  const auto application = reader.client->applicationElement(processID);
  FOUNDATION_TRY(record, readTargetWindow(windows_, reader.windowID));
  if (record.kind == ComputerRelatedWindowKind::menu) {
    if (!record.frame) {
      auto failure = reader.failure(ComputerInspectFailure::Case::accessibilityValueInvalid);
      failure.attribute = ComputerAccessibilityAttribute::windowFrame;
      return std::unexpected(std::move(failure));
    }
    const MacOSComputerMenuWindowLookup lookup(*reader.client, *reader.clock);
    return lookup.matchWindowElement(application, {record.windowID, processID, *record.frame, record.kind},
                                     reader.deadline, reader.cancellation);
  }
  FOUNDATION_TRY(windows, reader.copyAttributeValue(application, "AXWindows", ComputerAccessibilityAttribute::windows,
                                                    false));
  const auto elements = windows ? windows->elementArray() : std::nullopt;
  if (!elements) return std::unexpected(reader.failure(ComputerInspectFailure::Case::windowUnavailable));
  for (const auto& window : *elements) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto number = reader.client->windowNumber(window);
    if (number && *number == reader.windowID) return window;
  }
  return std::unexpected(reader.failure(ComputerInspectFailure::Case::windowUnavailable));
}

}  // namespace wayfern
