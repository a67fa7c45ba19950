#pragma once
// The element visit's reads answered by the accessibility reader of one tree read, under its deadline
// and observation diagnostics.
#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/element_model/macos_computer_visited_element_read.hpp"

namespace wayfern {

class MacOSComputerReaderVisitSource final : public MacOSComputerElementVisitSource {
 public:
  explicit MacOSComputerReaderVisitSource(const MacOSComputerAccessibilityReader& reader) : reader_(reader) {}

  Result<std::optional<MacOSComputerInspectElementSnapshot>> readSnapshot(
      const platform::AccessibilityElement& element) override;
  Result<std::vector<std::string>> readActionNames(const platform::AccessibilityElement& element,
                                                   bool includesDisclosureAction) override;
  Result<bool> isValueSettable(const platform::AccessibilityElement& element) override;
  // Settable attributes and page-scroll directions are read only with `actionDetails`.
  Result<MacOSComputerElementFacts> readFacts(const platform::AccessibilityElement& element, const std::string& role,
                                              const std::optional<std::string>& subrole,
                                              std::vector<std::string> actionNames, bool actionDetails) override;
  // The snapshot's and the facts' attributes of every element, with `alsoNames`, in one call.
  void readAhead(std::span<const platform::AccessibilityElement> elements,
                 std::span<const std::string> alsoNames) override;

 private:
  const MacOSComputerAccessibilityReader& reader_;
  MacOSComputerPageActionDirections pageScroll_;
};

}  // namespace wayfern
