#pragma once
// MacOSComputerAccessibilityReader: the deadline-bound reader of one target window through which every
// computer-use read of another application's accessibility tree goes. Every call into the target is
// preceded and followed by a test of cancellation and the deadline. Codes that mean "no such value"
// answer nothing; other failures throw in the plain mode and, within a whole-tree observation (the
// reader carries observation diagnostics), are recorded as unavailable attributes while the read
// answers its empty value. `apiDisabled` always fails, as the accessibility bus's loss when the client
// tells of one. Failures are returned, never thrown.
//
// Calls block until the target answers: use a reader on a thread of its own or the blocking executor.
// Copies share the diagnostics; one observation is read by one task at a time.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/accessibility_reader/ax_observation_diagnostics.hpp"
#include "app/computer_use/accessibility_reader/child_selection.hpp"
#include "app/computer_use/request_model/computer_accessibility_attribute.hpp"
#include "app/computer_use/request_model/computer_accessibility_capabilities.hpp"
#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json_coding.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

template <typename T>
using InspectResult = std::expected<T, ComputerInspectFailure>;

// Returns the failure of a void InspectResult from the enclosing function.
#define COMPUTER_INSPECT_CHECK(expression)                                       \
  if (auto inspect_check_ = (expression); !inspect_check_) {                     \
    return std::unexpected(std::move(inspect_check_).error());                   \
  }

struct MacOSComputerAccessibilityReader {
  platform::AccessibilityClient* client = nullptr;
  const foundation::Clock* clock = nullptr;
  std::uint32_t windowID = 0;
  // On the steady clock: a wall-clock step must neither stretch nor cut the budget.
  foundation::Clock::TimePoint deadline;
  bool includesTextSelection = false;
  std::shared_ptr<MacOSComputerAXObservationDiagnostics> observationDiagnostics;
  std::optional<platform::AccessibilityElement> resolvedWindow;
  // The cancellation of the task the reader reads for.
  std::stop_token cancellation;

  // `cancelled`, then `deadlineExceeded` once now is not before the deadline.
  InspectResult<void> checkCancellationAndDeadline() const;

  // The value copy beneath the single reads: nothing for the no-value codes (and `failure` when
  // `genericFailureIsAbsent`); cached with diagnostics.
  InspectResult<std::optional<platform::AccessibilityValue>> copyAttributeValue(
      const platform::AccessibilityElement& element, std::string_view name, ComputerAccessibilityAttribute attribute,
      bool genericFailureIsAbsent) const;
  // A geometry value (point, size, rectangle, range), or nothing; another kind is recorded, never thrown.
  InspectResult<std::optional<platform::AccessibilityValue>> copyGeometryValue(
      const platform::AccessibilityElement& element, std::string_view name,
      ComputerAccessibilityAttribute attribute) const;
  InspectResult<bool> hasElementAttribute(const platform::AccessibilityElement& element, std::string_view name,
                                          ComputerAccessibilityAttribute attribute) const;
  InspectResult<std::optional<platform::AccessibilityElement>> copyElementAttribute(
      const platform::AccessibilityElement& element, std::string_view name,
      ComputerAccessibilityAttribute attribute) const;

  InspectResult<std::optional<std::string>> readAttributeValue(const platform::AccessibilityElement& element,
                                                               std::string_view name,
                                                               ComputerAccessibilityAttribute attribute) const;
  InspectResult<std::optional<bool>> readBool(const platform::AccessibilityElement& element, std::string_view name,
                                              ComputerAccessibilityAttribute attribute) const;
  InspectResult<bool> isHidden(const platform::AccessibilityElement& element) const;
  // Finite, with positive width and height; nothing otherwise.
  InspectResult<std::optional<platform::DesktopRect>> readFrame(const platform::AccessibilityElement& element) const;
  // readFrame in the plain mode; no frame is `accessibilityValueInvalid` (`windowFrame`).
  InspectResult<platform::DesktopRect> readFrameRequired(const platform::AccessibilityElement& element) const;
  InspectResult<bool> isAttributeSettable(const platform::AccessibilityElement& element, std::string_view name,
                                          ComputerAccessibilityAttribute attribute) const;
  // With "AXExpand" / "AXCollapse" from a settable "AXDisclosing" unless `suppressDisclosure`.
  InspectResult<std::vector<std::string>> readActionNames(const platform::AccessibilityElement& element,
                                                          bool suppressDisclosure = false) const;
  InspectResult<std::vector<ComputerScrollAxis>> readScrollBars(const platform::AccessibilityElement& element) const;

  // Within an observation: the named attributes of several elements asked of the target in one call and
  // kept in the observation's cache, so the single and batched reads that follow find them there. Only
  // what the reads would keep is kept (monitored processes, names not cached yet, room in the cache);
  // an element whose call failed keeps nothing and is read as before. Answers nothing: what the reads
  // find decides, and they check cancellation and the deadline.
  void readAhead(std::span<const platform::AccessibilityElement> elements, std::span<const std::string> names) const;

  // Within an observation: whether what was read ahead of the element shows it hidden or not drawn, so
  // nothing more of it is worth asking for.
  bool isKnownUnshown(const platform::AccessibilityElement& element) const;

  // Within an observation: the action names of the elements that are not unshown, and whether "AXSelected"
  // and "AXDisclosing" are settable where read ahead found their values, each asked of the target in one
  // call and kept, so readActionNames and isAttributeSettable find them. An element whose call failed
  // keeps nothing and is read as before.
  void readActionsAhead(std::span<const platform::AccessibilityElement> elements) const;

  // Within an observation: the child lists of the elements whose children read ahead listed a few (up to
  // one chunk) and that are not unshown, asked in one call, so readVisibleChildren finds them cached.
  void readChildListsAhead(std::span<const platform::AccessibilityElement> elements) const;

  // The application's visible children where it lists them, else every child (see child_enumeration.cpp).
  InspectResult<MacOSComputerChildSelection> readChildren(const platform::AccessibilityElement& element) const;
  // Every child, each marked by whether the application lists it as visible.
  InspectResult<MacOSComputerChildSelection> readVisibleChildren(const platform::AccessibilityElement& element) const;
  // Every child even of a long list whose application lists only the visible ones (a GTK 3 table's
  // rows), in chunks within an observation: what a search of the whole list and a child index need.
  InspectResult<MacOSComputerChildSelection> readEveryChild(const platform::AccessibilityElement& element) const;

  ComputerInspectFailure failure(ComputerInspectFailure::Case kind) const;
  // `apiDisabled` after the accessibility bus went away is the bus's loss (busLost), not a read failure.
  ComputerInspectFailure readFailed(ComputerAccessibilityAttribute attribute, std::int32_t code) const;
  // The bus gone (`accessibilityEnvironment`), or the window's application on the old bus only
  // (`accessibilityBusRestarted`).
  ComputerInspectFailure busLost(platform::AccessibilityBusLoss loss) const;
  ComputerInspectFailure valueInvalid(ComputerAccessibilityAttribute attribute) const;
  // With diagnostics: records and answers true (go on with the empty value); without, false (fail).
  bool recordUnavailable(const platform::AccessibilityElement& element, ComputerAccessibilityAttribute attribute) const;

 private:
  enum class ChildVariant { all, visible };
  // Whether a long list is read as the children its visible list names, when it has one.
  enum class VisibleList { preferred, ignored };
  InspectResult<MacOSComputerChildSelection> readChildSelection(const platform::AccessibilityElement& element,
                                                                ChildVariant variant) const;
  InspectResult<MacOSComputerChildSelection> copyChildren(const platform::AccessibilityElement& element) const;
  InspectResult<MacOSComputerChildSelection> copyVisibleChildren(const platform::AccessibilityElement& element) const;
  InspectResult<std::optional<MacOSComputerChildSelection>> readChildrenInRanges(
      const platform::AccessibilityElement& element, VisibleList visibleList = VisibleList::preferred) const;
  InspectResult<std::optional<MacOSComputerChildSelection>> indexVisibleChildrenInRanges(
      const std::vector<platform::AccessibilityElement>& visible, const platform::AccessibilityElement& element,
      std::int64_t count) const;
  InspectResult<std::vector<platform::AccessibilityElement>> copyChildrenValue(
      const platform::AccessibilityElement& element) const;
  InspectResult<std::optional<std::vector<platform::AccessibilityElement>>> copyVisibleChildrenValue(
      const platform::AccessibilityElement& element) const;
};

// Absent family A: the attribute simply has no value.
bool isAbsentCode(std::int32_t code);

}  // namespace wayfern
