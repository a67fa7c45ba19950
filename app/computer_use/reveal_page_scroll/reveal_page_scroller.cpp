#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"

#include <algorithm>
#include <string>

#include "app/computer_use/accessibility_actions/perform_operation.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/element_model/element_digests.hpp"

namespace wayfern {

namespace {

bool isScrollingContainerRole(const std::string& role) {
  return std::ranges::find(MacOSComputerObservedRevealPageScroller::kScrollingRoles, role) !=
         std::ranges::end(MacOSComputerObservedRevealPageScroller::kScrollingRoles);
}

// The container's own id, signed with the facts just read, paged in `direction`.
ComputerAccessibilityAction containerPageAction(const ComputerAccessibilityElementID& elementID, std::uint32_t windowID,
                                       const std::string& idText, const MacOSComputerElementFacts& facts,
                                       ComputerAccessibilityPageScrollDirection direction) {
  ComputerAccessibilityAction action(
      ComputerAccessibilityActionTarget{
          ComputerAccessibilityActionTarget::Direct{elementID, elementSignature(windowID, idText, facts)}},
      ComputerAccessibilityActionOperation::scrollByPage);
  action.pageScrollDirection = direction;
  return action;
}

}  // namespace

std::optional<ComputerAccessibilityPageScrollDirection> revealPageDirection(const platform::DesktopRect& target,
                                                                            const platform::DesktopRect& container) {
  using Direction = ComputerAccessibilityPageScrollDirection;
  if (target.maxY() > container.maxY()) return Direction::down;
  if (target.y < container.y) return Direction::up;
  if (target.maxX() > container.maxX()) return Direction::right;
  if (target.x < container.x) return Direction::left;
  return std::nullopt;
}

std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure> MacOSComputerObservedRevealPageScroller::scroll(
    const MacOSComputerRevealObservation& observation, std::int64_t operationIndex, std::int64_t performed,
    std::uint32_t windowID, std::optional<foundation::Clock::TimePoint> deadline, std::stop_token cancellation) const {
  const auto& path = observation.path;
  const auto& targetFrame = path.target.source.frame;
  if (path.ancestors.empty() || !targetFrame) return MacOSComputerRevealPageScroll{};
  const auto prerequisite = [&](ComputerInspectFailure inspection) {
    ComputerAccessibilityFailure failure(ComputerAccessibilityFailure::Case::prerequisite, operationIndex, performed);
    failure.windowID = windowID;
    failure.inspection = std::move(inspection);
    return std::unexpected(std::move(failure));
  };
  // Made when the first container needs a page, so nothing is read before.
  std::optional<MacOSComputerAccessibilityReader> reader;
  std::optional<platform::AccessibilityElement> window;
  // Nearest first.
  for (auto index = path.ancestors.size(); index-- > 0;) {
    const auto& ancestor = path.ancestors[index].source;
    if (!isScrollingContainerRole(ancestor.facts.role)) continue;
    const auto elementID = ComputerAccessibilityElementID::parse(ancestor.id);
    if (!elementID) continue;
    const auto& containerFrame = ancestor.visibleFrame ? ancestor.visibleFrame : ancestor.frame;
    if (!containerFrame) continue;
    const auto direction = revealPageDirection(*targetFrame, *containerFrame);
    if (!direction) continue;

    if (!reader) {
      reader.emplace();
      reader->client = &with_.client;
      reader->clock = &with_.clock;
      reader->windowID = windowID;
      const auto capped = with_.clock.now() + kReadCap;
      reader->deadline = deadline ? std::min(*deadline, capped) : capped;
      reader->includesTextSelection = true;
      reader->cancellation = cancellation;
      auto resolved =
          with_.windowResolver.resolveWindowElement(reader->windowID, reader->deadline, reader->cancellation);
      if (!resolved) return prerequisite(std::move(resolved).error());
      window = *std::move(resolved);
    }
    auto container = with_.elementResolver.resolve(*elementID, *window, observation.read.processID, *reader);
    if (!container) return prerequisite(std::move(container).error());
    auto facts = readElementFacts(*container, *reader, with_.directions);
    if (!facts) return prerequisite(std::move(facts).error());

    const auto action = containerPageAction(*elementID, windowID, ancestor.id, *facts, *direction);
    const MacOSComputerAccessibilityOperation page{action,  ancestor.id,    *container, *facts,
                                                   *reader, with_.own,      operationIndex, performed};
    auto scrolled = performAccessibilityOperation(page, with_.operations);
    if (!scrolled) {
      // This container does not page: the next outer one may.
      if (scrolled.error().kind == ComputerAccessibilityFailure::Case::operationUnavailable) continue;
      return std::unexpected(std::move(scrolled).error());
    }
    return MacOSComputerRevealPageScroll{*scrolled && (*scrolled)->outcome == ComputerAccessibilityScrollOutcome::moved};
  }
  return MacOSComputerRevealPageScroll{};
}

}  // namespace wayfern
