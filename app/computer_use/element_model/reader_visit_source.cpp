#include "app/computer_use/element_model/reader_visit_source.hpp"

#include "app/computer_use/accessibility_reader/element_facts.hpp"

namespace wayfern {

using Attribute = ComputerAccessibilityAttribute;

namespace {

// What readSnapshot reads one by one, then the facts' semantic batch of every element.
std::vector<std::string> visitReadNames() {
  std::vector<std::string> names{"AXHidden", "AXPosition", "AXSize", "AXRole", "AXSubrole", "AXDisclosing"};
  for (const auto& request : semanticBatchRequests(false, false)) names.push_back(request.name);
  return names;
}

}  // namespace

void MacOSComputerReaderVisitSource::readAhead(std::span<const platform::AccessibilityElement> elements,
                                               std::span<const std::string> alsoNames) {
  static const std::vector<std::string> kVisitNames = visitReadNames();
  auto names = kVisitNames;
  names.insert(names.end(), alsoNames.begin(), alsoNames.end());
  reader_.readAhead(elements, names);
}

MacOSComputerElementVisitSource::Result<std::optional<MacOSComputerInspectElementSnapshot>>
MacOSComputerReaderVisitSource::readSnapshot(const platform::AccessibilityElement& element) {
  FOUNDATION_TRY(hidden, reader_.isHidden(element));
  if (hidden) return std::optional<MacOSComputerInspectElementSnapshot>{};
  MacOSComputerInspectElementSnapshot snapshot;
  FOUNDATION_TRY(frame, reader_.readFrame(element));
  snapshot.frame = frame;
  FOUNDATION_TRY(role, reader_.readAttributeValue(element, "AXRole", Attribute::role));
  snapshot.role = std::move(role);
  FOUNDATION_TRY(subrole, reader_.readAttributeValue(element, "AXSubrole", Attribute::subrole));
  snapshot.subrole = std::move(subrole);
  FOUNDATION_TRY(disclosing, reader_.readBool(element, "AXDisclosing", Attribute::disclosing));
  snapshot.disclosing = disclosing;
  return std::optional{std::move(snapshot)};
}

MacOSComputerElementVisitSource::Result<std::vector<std::string>> MacOSComputerReaderVisitSource::readActionNames(
    const platform::AccessibilityElement& element, bool includesDisclosureAction) {
  return reader_.readActionNames(element, !includesDisclosureAction);
}

MacOSComputerElementVisitSource::Result<bool> MacOSComputerReaderVisitSource::isValueSettable(
    const platform::AccessibilityElement& element) {
  return reader_.isAttributeSettable(element, "AXValue", Attribute::valueSettable);
}

MacOSComputerElementVisitSource::Result<MacOSComputerElementFacts> MacOSComputerReaderVisitSource::readFacts(
    const platform::AccessibilityElement& element, const std::string& role, const std::optional<std::string>& subrole,
    std::vector<std::string> actionNames, bool actionDetails) {
  FOUNDATION_TRY(facts, readElementFacts(element, reader_, pageScroll_, actionDetails, std::move(actionNames)));
  facts.role = role;
  facts.subrole = subrole;
  return facts;
}

}  // namespace wayfern
