#pragma once
// The visit of one element a walk admits: its structural snapshot against the clip (hidden, pruned or
// kept, with its visibility and whether its bounds may be shown), its actions, and its facts when it
// carries meaning. The reads go through a source the accessibility reader provides.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/computer_use/element_model/macos_computer_inspect_traversal_state.hpp"
#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "platform/accessibility/accessibility_element.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

// What one batched structural read gives: finite frame of positive size, role, subrole, disclosure state.
// A hidden element has no snapshot.
struct MacOSComputerInspectElementSnapshot {
  std::optional<platform::DesktopRect> frame;
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<bool> disclosing;
  friend bool operator==(const MacOSComputerInspectElementSnapshot&, const MacOSComputerInspectElementSnapshot&) = default;
};

// The reads a visit makes, answered by the accessibility reader under its deadline and observation. A
// source that read facts attributes along with the snapshot keeps that batch and extends it in `readFacts`.
class MacOSComputerElementVisitSource {
 public:
  template <class T>
  using Result = std::expected<T, ComputerInspectFailure>;

  virtual ~MacOSComputerElementVisitSource() = default;
  virtual Result<std::optional<MacOSComputerInspectElementSnapshot>> readSnapshot(
      const platform::AccessibilityElement& element) = 0;
  // With `includesDisclosureAction`, "AXExpand" or "AXCollapse" is added for a settable disclosure state.
  virtual Result<std::vector<std::string>> readActionNames(const platform::AccessibilityElement& element,
                                                           bool includesDisclosureAction) = 0;
  virtual Result<bool> isValueSettable(const platform::AccessibilityElement& element) = 0;
  virtual Result<MacOSComputerElementFacts> readFacts(const platform::AccessibilityElement& element,
                                                      const std::string& role, const std::optional<std::string>& subrole,
                                                      std::vector<std::string> actionNames, bool actionDetails) = 0;
  // Elements about to be visited, with what the caller reads of each besides the visit: a source that can
  // ask for several elements at once does so now; the reads of the visits answer the same either way.
  virtual void readAhead(std::span<const platform::AccessibilityElement> /*elements*/,
                         std::span<const std::string> /*alsoNames*/) {}
};

struct MacOSComputerVisitOptions {
  bool visibility = false;     // judge visibility against the clip
  bool keepOffscreen = false;  // keep elements outside the clip instead of pruning them
  bool actionDetails = false;  // settable attributes and page-scroll directions with the facts
};

// Whether the snapshot alone leaves the element out of a visit: not drawn (but for a scrolled-away row or
// cell where offscreen elements are kept), or a menu without a frame, which is closed.
bool isLeftOutBySnapshot(const MacOSComputerInspectElementSnapshot& snapshot, bool keepOffscreen);

// Nothing for a hidden element, a menu without a frame, an element its toolkit does not draw (placed at
// its "nowhere" origin, whatever `keepOffscreen` says), and (without `keepOffscreen`) an element outside
// the clip. No clip means an unbounded one: nothing is clipped out and no bounds are shown.
std::expected<std::optional<MacOSComputerVisitedElement>, ComputerInspectFailure> readVisitedElement(
    const platform::AccessibilityElement& element, MacOSComputerElementVisitSource& source,
    const MacOSComputerVisitOptions& options, std::optional<MacOSComputerInspectElementSnapshot> snapshot,
    const std::optional<platform::DesktopRect>& clip);

}  // namespace wayfern
