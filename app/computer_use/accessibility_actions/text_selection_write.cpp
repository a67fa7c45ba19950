#include "app/computer_use/accessibility_actions/text_selection_write.hpp"

#include <algorithm>

#include "app/computer_use/accessibility_actions/attribute_write.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using Attribute = ComputerAccessibilityAttribute;
constexpr std::string_view kSelectedTextRange = "AXSelectedTextRange";

ComputerTextUnitRange rangeToSelect(ComputerTextUnitRange found, ComputerTextSelection::Kind kind) {
  switch (kind) {
    case ComputerTextSelection::Kind::text: return found;
    case ComputerTextSelection::Kind::cursor_before: return {found.location, 0};
    case ComputerTextSelection::Kind::cursor_after: return {found.location + found.length, 0};
  }
  return found;
}

// The element still holds the value the selection was found in, and the range selected.
InspectResult<void> verifySelection(const MacOSComputerAccessibilityOperation& operation, ComputerTextUnitRange range) {
  const auto& reader = operation.reader;
  FOUNDATION_TRY(value, reader.readAttributeValue(operation.element, "AXValue", Attribute::value));
  if (value != operation.facts.value) return std::unexpected(reader.valueInvalid(Attribute::selectedTextRange));
  FOUNDATION_TRY(selected, reader.copyGeometryValue(operation.element, kSelectedTextRange, Attribute::selectedTextRange));
  const auto* selectedRange = selected ? selected->as<platform::AccessibilityRange>() : nullptr;
  if (!selectedRange || selectedRange->location != range.location || selectedRange->length != range.length) {
    return std::unexpected(reader.valueInvalid(Attribute::selectedTextRange));
  }
  return {};
}

InspectResult<MacOSComputerTextRangeReveal> verifyAndReveal(const MacOSComputerAccessibilityOperation& operation,
                                                            const MacOSComputerTextRangeRevealer& revealer,
                                                            ComputerTextUnitRange range) {
  COMPUTER_INSPECT_CHECK(verifySelection(operation, range));
  FOUNDATION_TRY(reveal, revealer.revealTextRange(range.location, range.length, operation.element, operation.reader));
  COMPUTER_INSPECT_CHECK(verifySelection(operation, range));
  return reveal;
}

}  // namespace

AccessibilityOperationResult<ComputerAccessibilityTextSelectionResult> selectAccessibilityText(
    const MacOSComputerAccessibilityOperation& operation, const MacOSComputerAccessibilityCollaborators& collaborators) {
  const auto& selection = operation.action.textSelection;
  const auto& facts = operation.facts;
  const bool rangeSettable = std::ranges::count(facts.settableAttributes, kSelectedTextRange,
                                                &ComputerAccessibilitySettableAttribute::name) > 0;
  if (!selection || !rangeSettable || !facts.value ||
      foundation::text::utf16Length(*facts.value) > kMaximumSelectableValueUTF16Units) {
    return std::unexpected(operation.unavailable());
  }
  const auto found = selection->matchRanges(*facts.value);
  if (found.size() != 1) {
    auto notUnique = operation.failure(ComputerAccessibilityFailure::Case::textSelectionNotUnique);
    notUnique.minimumMatchCount = static_cast<std::int64_t>(found.size());
    return std::unexpected(std::move(notUnique));
  }
  const auto range = rangeToSelect(found.front(), selection->kind);
  const auto& reader = operation.reader;
  if (auto ready = reader.checkCancellationAndDeadline(); !ready) {
    return std::unexpected(operation.prerequisite(std::move(ready).error()));
  }
  auto live = reader.readAttributeValue(operation.element, "AXValue", Attribute::value);
  if (!live) return std::unexpected(operation.prerequisite(std::move(live).error()));
  if (*live != facts.value) return std::unexpected(operation.prerequisite(reader.valueInvalid(Attribute::value)));
  const ComputerAccessibilityAttributeValue written(ComputerAccessibilityAttributeValue::Range{range.location, range.length});
  COMPUTER_INSPECT_CHECK(checkAndWriteAttribute(operation, kSelectedTextRange, written, kSelectedTextRange));
  auto revealed = verifyAndReveal(operation, collaborators.textReveal, range);
  if (!revealed) return std::unexpected(operation.observationFailed(std::move(revealed).error()));
  return ComputerAccessibilityTextSelectionResult{operation.actionIndex, range.location, range.length,
                                                  revealed->visibility, revealed->scrollSubmitted};
}

}  // namespace wayfern
