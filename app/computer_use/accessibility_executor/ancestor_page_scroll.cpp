#include "app/computer_use/accessibility_executor/ancestor_page_scroll.hpp"

#include <algorithm>

#include "app/computer_use/accessibility_actions/perform_operation.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"

namespace wayfern {

std::optional<ComputerAccessibilityPageScrollDirection> pageDirectionToward(const platform::DesktopRect& frame,
                                                                            const platform::DesktopRect& viewport) {
  using Direction = ComputerAccessibilityPageScrollDirection;
  if (frame.y >= viewport.y + viewport.height) return Direction::down;
  if (frame.y + frame.height <= viewport.y) return Direction::up;
  if (frame.x >= viewport.maxX()) return Direction::right;
  if (frame.maxX() <= viewport.x) return Direction::left;
  return std::nullopt;
}

std::expected<MacOSComputerRevealPageStep, ComputerAccessibilityFailure> MacOSComputerAncestorPageScroller::scroll(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerRevealSighting& sighting) const {
  if (!sighting.frame) return MacOSComputerRevealPageStep{};
  const auto& reader = operation.reader;
  const auto prerequisite = [&](ComputerInspectFailure inspection) {
    return std::unexpected(operation.prerequisite(std::move(inspection)));
  };
  auto window = lookup_.windows.resolveWindowElement(lookup_.processID, reader);
  if (!window) return prerequisite(std::move(window).error());
  const auto& indices = lookup_.elementID.childIndices();
  // Nearest first: the parent, then up to the root.
  for (auto length = indices.size(); length-- > 0;) {
    const ComputerAccessibilityElementID prefix(lookup_.elementID.root(),
                                                std::vector<std::int64_t>(indices.begin(), indices.begin() + length));
    auto ancestor = lookup_.paths.resolve(prefix, *window, lookup_.processID, reader);
    if (!ancestor) return prerequisite(std::move(ancestor).error());
    auto viewport = reader.readFrame(*ancestor);
    if (!viewport) return prerequisite(std::move(viewport).error());
    const auto direction = *viewport ? pageDirectionToward(*sighting.frame, **viewport) : std::nullopt;
    if (!direction) continue;
    auto facts = readElementFacts(*ancestor, reader, lookup_.directions);
    if (!facts) return prerequisite(std::move(facts).error());
    if (std::ranges::find(facts->pageScrollDirections, *direction) == facts->pageScrollDirections.end()) continue;
    auto paging = ComputerAccessibilityAction(operation.action.target, ComputerAccessibilityActionOperation::scrollByPage);
    paging.pageScrollDirection = direction;
    const MacOSComputerAccessibilityOperation page{paging,      operation.elementID, *ancestor,
                                                   *facts,      reader,              operation.own,
                                                   operation.actionIndex, operation.performed};
    FOUNDATION_TRY(scrolled, performAccessibilityOperation(page, lookup_.operations));
    const bool moved = scrolled && scrolled->outcome == ComputerAccessibilityScrollOutcome::moved;
    return MacOSComputerRevealPageStep{true, moved};
  }
  return MacOSComputerRevealPageStep{};
}

}  // namespace wayfern
