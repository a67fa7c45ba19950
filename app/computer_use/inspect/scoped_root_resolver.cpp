#include "app/computer_use/inspect/scoped_root_resolver.hpp"

#include "app/computer_use/element_model/reader_visit_source.hpp"

namespace wayfern {
namespace {

using Failure = ComputerInspectFailure;

Failure elementFailure(const MacOSComputerAccessibilityReader& reader, Failure::Case kind, const ComputerAccessibilityElementID& id) {
  auto failure = reader.failure(kind);
  failure.elementID = id.rawValue();
  return failure;
}

}  // namespace

InspectResult<MacOSComputerResolvedRoot> MacOSComputerScopedRootResolver::resolve(
    const ComputerAccessibilityElementID& elementID, const platform::AccessibilityElement& window,
    const MacOSComputerAccessibilityReader& reader, const platform::DesktopRect& windowFrame) const {
  auto scoped = reader;
  scoped.resolvedWindow = window;
  const bool underWindow = elementID.root() == ComputerAccessibilityElementID::Root::window;
  MacOSComputerResolvedRoot resolved{window, MacOSComputerChildVisibilityEvidence::filteredChildren, std::nullopt};
  if (underWindow) {
    resolved.parentVisibleClip = windowFrame;
  } else {
    FOUNDATION_TRY(menuBar, menuBarElement(window, scoped));
    if (!menuBar) return std::unexpected(elementFailure(scoped, Failure::Case::elementUnavailable, elementID));
    resolved.element = *menuBar;
  }
  MacOSComputerReaderVisitSource source(scoped);
  const auto& indices = elementID.childIndices();
  for (std::size_t step = 0; step < indices.size(); ++step) {
    COMPUTER_INSPECT_CHECK(scoped.checkCancellationAndDeadline());
    FOUNDATION_TRY(children, scoped.readVisibleChildren(resolved.element));
    const auto child = std::ranges::find(children.children, indices[step], &MacOSComputerIndexedChild::index);
    if (child == children.children.end()) {
      return std::unexpected(elementFailure(scoped, Failure::Case::elementUnavailable, elementID));
    }
    if (underWindow) {
      FOUNDATION_TRY(foreign, otherWindowNumber(child->element, scoped));
      if (foreign) {
        auto failure = elementFailure(scoped, Failure::Case::elementBelongsToAnotherWindow, elementID);
        failure.ownerWindowID = *foreign;
        return std::unexpected(std::move(failure));
      }
    }
    const MacOSComputerVisitOptions options{
        .visibility = child->visibilityEvidence != MacOSComputerChildVisibilityEvidence::visibleChildren,
        .keepOffscreen = true};
    FOUNDATION_TRY(visited, readVisitedElement(child->element, source, options, std::nullopt, resolved.parentVisibleClip));
    if (!visited) return std::unexpected(elementFailure(scoped, Failure::Case::elementUnavailable, elementID));
    resolved.element = child->element;
    resolved.visibilityEvidence = child->visibilityEvidence;
    // The target's own frame never narrows its own clip.
    if (step + 1 < indices.size()) resolved.parentVisibleClip = childrenClip(*visited, resolved.parentVisibleClip);
  }
  return resolved;
}

}  // namespace wayfern
