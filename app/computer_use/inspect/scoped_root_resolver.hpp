#pragma once
// Resolves an element id to the live element a scoped walk starts from, walking the id's child path one
// child list at a time with the visibility rules of the tree walk, so the scoped walk sees the element
// as a walk from the window would: how its parent listed it and the clip its scrolling ancestors impose.
#include "app/computer_use/inspect/canonical_roots.hpp"
#include "app/computer_use/inspect/visible_tree_walk.hpp"
#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"

namespace wayfern {

struct MacOSComputerResolvedRoot {
  platform::AccessibilityElement element;
  MacOSComputerChildVisibilityEvidence visibilityEvidence = MacOSComputerChildVisibilityEvidence::filteredChildren;
  MacOSComputerClip parentVisibleClip;
};

struct MacOSComputerScopedRootResolver {
  // Failures name the id's text; the reader's deadline bounds every step.
  InspectResult<MacOSComputerResolvedRoot> resolve(const ComputerAccessibilityElementID& elementID,
                                                   const platform::AccessibilityElement& window,
                                                   const MacOSComputerAccessibilityReader& reader,
                                                   const platform::DesktopRect& windowFrame) const;
};

}  // namespace wayfern
