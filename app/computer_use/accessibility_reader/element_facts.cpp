#include "app/computer_use/accessibility_reader/element_facts.hpp"

#include <limits>

#include "app/computer_use/accessibility_reader/accessibility_role_sets.hpp"
#include "app/computer_use/accessibility_reader/settable_attribute_reading.hpp"

namespace wayfern {

using platform::AccessibilityElement;
using platform::AccessibilityValue;
using Attribute = ComputerAccessibilityAttribute;

namespace {

// Every entry a range of whole, non-negative numbers whose end fits; otherwise none.
std::optional<std::vector<ComputerAccessibilityTextRange>> textRanges(const AccessibilityValue& value) {
  const auto* items = value.as<AccessibilityValue::Array>();
  if (items == nullptr) return std::nullopt;
  std::vector<ComputerAccessibilityTextRange> ranges;
  for (const auto& item : *items) {
    const auto* range = item.as<platform::AccessibilityRange>();
    if (range == nullptr || range->location < 0 || range->length < 0 ||
        range->location > std::numeric_limits<std::int64_t>::max() - range->length) {
      return std::nullopt;
    }
    ranges.push_back({range->location, range->length});
  }
  return ranges;
}

}  // namespace

std::vector<MacOSComputerAccessibilityBatchRequest> semanticBatchRequests(bool includesTextSelection, bool scrolls) {
  std::vector<MacOSComputerAccessibilityBatchRequest> requests{
      {"AXIdentifier", Attribute::identifier, true, true}, {"AXTitle", Attribute::title, true, true},
      {"AXValue", Attribute::value, true, true},           {"AXURL", Attribute::url, true, true},
      {"AXDescription", Attribute::description, true, true}, {"AXHelp", Attribute::help, true, true},
      {"AXEnabled", Attribute::enabled, true, false},      {"AXSelected", Attribute::selected, true, false},
      {"AXFocused", Attribute::focused, true, false}};
  if (includesTextSelection) {
    requests.push_back({"AXSelectedTextRanges", Attribute::selectedTextRanges, true, false});
    requests.push_back({"AXSelectedText", Attribute::selectedText, true, false});
    requests.push_back({"AXSelectedTextRange", Attribute::selectedTextRange, true, false});
  }
  if (scrolls) {
    requests.push_back({"AXHorizontalScrollBar", Attribute::horizontalScrollBar, true, false});
    requests.push_back({"AXVerticalScrollBar", Attribute::verticalScrollBar, true, false});
  }
  return requests;
}

InspectResult<MacOSComputerElementFacts> readElementFacts(const AccessibilityElement& element,
                                                          const MacOSComputerAccessibilityReader& reader,
                                                          const MacOSComputerPageScrollDirectionSource& pageScroll,
                                                          bool actionDetails,
                                                          std::optional<std::vector<std::string>> knownActionNames) {
  MacOSComputerElementFacts facts;
  FOUNDATION_TRY(role, reader.readAttributeValue(element, "AXRole", Attribute::role));
  if (!role) return std::unexpected(reader.valueInvalid(Attribute::role));
  facts.role = std::move(*role);
  FOUNDATION_TRY(subrole, reader.readAttributeValue(element, "AXSubrole", Attribute::subrole));
  facts.subrole = std::move(subrole);
  if (knownActionNames) {
    facts.actionNames = std::move(*knownActionNames);
  } else {
    FOUNDATION_TRY(actionNames, reader.readActionNames(element));
    facts.actionNames = std::move(actionNames);
  }
  if (actionDetails) {
    FOUNDATION_TRY(settable, readSettableAttributes(reader, element));
    facts.settableAttributes = std::move(settable);
    FOUNDATION_TRY(directions, pageScroll.resolvableDirections(element, facts.actionNames, reader));
    facts.pageScrollDirections = std::move(directions);
  }

  const bool wantsSelection =
      reader.includesTextSelection && (isTextInputRole(facts.role) || facts.subrole == "AXSearchField");
  const bool scrolls = isScrollContainerRole(facts.role);
  FOUNDATION_TRY(batch, MacOSComputerAccessibilityBatch::readValues(element, Attribute::inspectSemantics,
                                                                     semanticBatchRequests(wantsSelection, scrolls),
                                                                     reader));
  FOUNDATION_TRY(selected, batch.boolValue(Attribute::selected));
  facts.selected = selected;
  for (auto [attribute, field] : {std::pair{Attribute::identifier, &facts.identifier},
                                  std::pair{Attribute::title, &facts.title}, std::pair{Attribute::value, &facts.value},
                                  std::pair{Attribute::description, &facts.description},
                                  std::pair{Attribute::help, &facts.help}}) {
    FOUNDATION_TRY(text, batch.textValue(attribute));
    *field = std::move(text);
  }
  if (wantsSelection) {
    FOUNDATION_TRY(selectedText, batch.stringValue(Attribute::selectedText));
    facts.selectedText = std::move(selectedText);
    FOUNDATION_TRY(selectedRange, batch.rangeValue(Attribute::selectedTextRange));
    if (selectedRange) facts.selectedTextRange = ComputerAccessibilityTextRange{selectedRange->location, selectedRange->length};
  }
  FOUNDATION_TRY(focused, batch.boolValue(Attribute::focused));
  facts.focused = focused;
  if (scrolls) {
    FOUNDATION_TRY(horizontal, batch.hasElement(Attribute::horizontalScrollBar));
    if (horizontal) facts.scrollAxes.push_back(ComputerScrollAxis::horizontal);
    FOUNDATION_TRY(vertical, batch.hasElement(Attribute::verticalScrollBar));
    if (vertical) facts.scrollAxes.push_back(ComputerScrollAxis::vertical);
  }
  if (wantsSelection) {
    FOUNDATION_TRY(rangesValue, batch.value(Attribute::selectedTextRanges));
    if (rangesValue) {
      facts.selectedTextRanges = textRanges(*rangesValue);
      if (!facts.selectedTextRanges) reader.recordUnavailable(element, Attribute::selectedTextRanges);
    }
  }
  facts.nativeValueEvidence = batch.statusJSON(Attribute::value);
  FOUNDATION_TRY(url, batch.textValue(Attribute::url));
  facts.url = std::move(url);
  FOUNDATION_TRY(enabled, batch.boolValue(Attribute::enabled));
  facts.enabled = enabled;
  if (facts.selected) {
    FOUNDATION_TRY(selectable, reader.isAttributeSettable(element, "AXSelected", Attribute::selected));
    facts.selectable = selectable;
  }
  return facts;
}

}  // namespace wayfern
