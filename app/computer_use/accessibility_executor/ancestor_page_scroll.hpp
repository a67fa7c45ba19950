#pragma once
// Pages what holds an element being revealed: the nearest element above it on its id's path whose
// frame the element lies outside of and that pages in that direction, through the scrollByPage
// operation, so the movement is proven the same way.
#include <cstdint>

#include "app/computer_use/accessibility_executor/reveal_executor.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"

namespace wayfern {

class MacOSComputerAncestorPageScroller final : public MacOSComputerRevealPageScroller {
 public:
  struct Lookup {
    const MacOSComputerWindowResolver& windows;
    const MacOSComputerCanonicalElementResolver& paths;
    const MacOSComputerPageScrollDirectionSource& directions;
    const MacOSComputerAccessibilityCollaborators& operations;
    const ComputerAccessibilityElementID& elementID;
    std::int32_t processID = 0;
  };
  explicit MacOSComputerAncestorPageScroller(Lookup lookup) : lookup_(lookup) {}

  // No movement when no ancestor pages toward the element, or the element has no frame to aim at.
  std::expected<MacOSComputerRevealPageStep, ComputerAccessibilityFailure> scroll(
      const MacOSComputerAccessibilityOperation& operation, const MacOSComputerRevealSighting& sighting) const override;

 private:
  Lookup lookup_;
};

// The direction that brings `frame` toward `viewport`: vertical first; nothing when it lies within.
std::optional<ComputerAccessibilityPageScrollDirection> pageDirectionToward(const platform::DesktopRect& frame,
                                                                            const platform::DesktopRect& viewport);

}  // namespace wayfern
