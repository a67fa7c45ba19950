// The focused sheet of a target window: the process's focused window, when a walk from the target's
// element reaches it through sheets. Every problem means "no sheet".
#include <chrono>
#include <deque>

#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityElement;

constexpr double kFocusedWindowMessagingTimeout = 0.1;
constexpr double kSheetWalkMessagingTimeout = 0.05;
constexpr auto kSheetWalkBudget = std::chrono::milliseconds(500);

}  // namespace

std::optional<std::uint32_t> MacOSComputerWindowResolver::copyFocusedWindow(std::uint32_t targetWindowID,
                                                                            std::int32_t processID,
                                                                            const std::stop_token& cancellation) const {
  if (processID == ownProcessID_ || !client_.isProcessTrusted()) return std::nullopt;
  const auto application = client_.applicationElement(processID);
  (void)client_.setMessagingTimeout(application, kFocusedWindowMessagingTimeout);
  const auto focused = client_.copyAttributeValue(application, "AXFocusedWindow");
  if (!focused) return std::nullopt;
  const auto* window = focused->as<AccessibilityElement>();
  if (window == nullptr) return std::nullopt;
  const auto number = client_.windowNumber(*window);
  if (!number) return std::nullopt;
  if (!isSheetOfTarget(*number, targetWindowID, processID, cancellation)) return std::nullopt;
  return *number;
}

bool MacOSComputerWindowResolver::isSheetOfTarget(std::uint32_t sheetWindowID, std::uint32_t targetWindowID,
                                                  std::int32_t processID, const std::stop_token& cancellation) const {
  if (sheetWindowID == targetWindowID || processID == ownProcessID_ || !client_.isProcessTrusted()) return false;
  const MacOSComputerWindowResolver resolver(windows_, client_, clock_, kDefaultMessagingTimeout);
  const auto target = resolver.resolveWindowElement(targetWindowID, clock_.now() + kSheetWalkBudget, cancellation);
  if (!target) return false;
  const auto sheetRecord = readExactWindowRecord(windows_, sheetWindowID);
  if (!sheetRecord || sheetRecord->processID != processID) return false;
  const auto targetOwner = client_.getPid(*target);
  if (!targetOwner || *targetOwner != processID) return false;

  const auto deadline = clock_.now() + kSheetWalkBudget;
  std::deque<AccessibilityElement> queue{*target};
  std::vector<AccessibilityElement> visited;
  while (!queue.empty() && visited.size() < kMaximumSheetWalkElements && clock_.now() < deadline &&
         !cancellation.stop_requested()) {
    const auto element = std::move(queue.front());
    queue.pop_front();
    if (std::ranges::find(visited, element) != visited.end()) continue;
    visited.push_back(element);
    (void)client_.setMessagingTimeout(element, kSheetWalkMessagingTimeout);
    for (const auto* attribute : {"AXSheets", "AXChildren"}) {
      const auto value = client_.copyAttributeValue(element, attribute);
      const auto children = value ? value->elementArray() : std::nullopt;
      if (!children) continue;
      const auto count = std::min(children->size(), kMaximumSheetWalkChildren);
      for (std::size_t index = 0; index < count; ++index) {
        const auto& child = (*children)[index];
        (void)client_.setMessagingTimeout(child, kSheetWalkMessagingTimeout);
        const auto role = client_.copyAttributeValue(child, "AXRole");
        const auto* roleText = role ? role->as<std::string>() : nullptr;
        if (roleText == nullptr || *roleText != "AXSheet") continue;
        const auto owner = client_.getPid(child);
        if (!owner || *owner != processID) continue;
        const auto number = client_.windowNumber(child);
        if (number && *number == sheetWindowID) return true;
        queue.push_back(child);
      }
    }
  }
  return false;
}

}  // namespace wayfern
