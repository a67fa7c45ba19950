#include "app/computer_use/text_preparation/text_range_reveal.hpp"

namespace wayfern {

InspectResult<MacOSComputerTextRangeReveal> MacOSComputerUnscrolledTextReveal::revealTextRange(
    std::int64_t, std::int64_t, const platform::AccessibilityElement&,
    const MacOSComputerAccessibilityReader& reader) const {
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  return MacOSComputerTextRangeReveal{};
}

}  // namespace wayfern
