#pragma once
// The depth-first walk below one root of a window's tree: admission (cancellation, deadline, the visit
// budget), elements of other windows, visible children first, the clip children inherit, the depth
// limit and the read failures a walk absorbs. Every visit answers whether the whole walk stops.
// Reads are asked a level at a time: the first child list the walk meets at a depth reads ahead every
// element of that depth the walk will reach (the children of the level above it descends into), so a
// deep tree costs a few exchanges per level in place of a few per child list.
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/element_model/macos_computer_visited_element_read.hpp"

namespace wayfern {

// No clip rectangle is the unbounded one.
using MacOSComputerClip = std::optional<platform::DesktopRect>;

struct MacOSComputerVisibleTreeWalk {
  static constexpr std::int64_t kMaximumDepth = 64;

  const MacOSComputerAccessibilityReader& reader;
  MacOSComputerElementVisitSource& source;
  MacOSComputerInspectTraversalState& state;
  // Per depth and whether under the window root: the elements waiting for their level to be read ahead.
  std::map<std::pair<std::int64_t, bool>, std::vector<platform::AccessibilityElement>> pendingLevels{};
  std::unordered_set<platform::AccessibilityElement> readAheadElements{};

  // `cancelled` fails; a passed deadline or a spent budget marks the state and answers false.
  InspectResult<bool> admitVisit();
  InspectResult<bool> visitRoot(const platform::AccessibilityElement& element, const std::string& path, std::int64_t depth,
                                MacOSComputerChildVisibilityEvidence evidence, const MacOSComputerClip& clip);
  // The window element's children under "0" at depth 1; the window element itself gets no candidate.
  InspectResult<bool> visitWindowChildren(const platform::AccessibilityElement& window, const MacOSComputerClip& clip);
  InspectResult<bool> visitChildren(const MacOSComputerChildSelection& children, const std::string& parentPath,
                                    std::int64_t depth, const MacOSComputerTraversalContext& context,
                                    const MacOSComputerClip& clip);

 private:
  struct Visited {
    std::optional<MacOSComputerVisitedElement> element;
    MacOSComputerTraversalContext childContext;
    std::optional<std::int64_t> markedIndex;  // the candidate a cut child list marks
  };
  // Nothing when the element is skipped (no snapshot, no visit, an illegal-argument read).
  InspectResult<std::optional<Visited>> visit(const platform::AccessibilityElement& element, const std::string& path,
                                              MacOSComputerChildVisibilityEvidence evidence,
                                              const MacOSComputerTraversalContext& context, const MacOSComputerClip& clip);
  bool cancelled() const { return reader.cancellation.stop_requested(); }
  // The children's reads asked for all at once before the first is visited, with those of the rest of
  // their level; the children the walk will descend into wait for the next level.
  void readAhead(const std::vector<const MacOSComputerIndexedChild*>& children, const std::string& parentPath,
                 std::int64_t depth);
  // Whether the walk's visit of an element read ahead goes on to its children.
  bool willDescend(const platform::AccessibilityElement& element, bool underWindowRoot);
  // Asked only under the window root: the menu bar belongs to no window.
  InspectResult<std::optional<std::uint32_t>> foreignWindow(const platform::AccessibilityElement& element,
                                                            const std::string& path) const;
};

// The number of the window the element's "AXWindow" names when that is another window than the reader's.
InspectResult<std::optional<std::uint32_t>> otherWindowNumber(const platform::AccessibilityElement& element,
                                                              const MacOSComputerAccessibilityReader& reader);
// Scrolling containers show their children only within their own visible frame.
MacOSComputerClip childrenClip(const MacOSComputerVisitedElement& element, const MacOSComputerClip& clip);

// The reads of the children of `parentPath` asked for all at once, before the first child is visited:
// what their visits read, their window (under the window root), their child lists.
void readChildrenAhead(MacOSComputerElementVisitSource& source, const MacOSComputerAccessibilityReader& reader,
                       std::span<const platform::AccessibilityElement> children, const std::string& parentPath);

// Whether a failure is an illegal-argument read the walk skips over.
bool isIllegalArgumentRead(const ComputerInspectFailure& failure);

}  // namespace wayfern
