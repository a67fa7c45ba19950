// The reader's read-ahead: one several-element call fills the observation's attribute cache, so a walk
// pays one exchange with the target for a list of children in place of a few per child.
#include <algorithm>
#include <unordered_set>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/not_drawn_placement.hpp"

namespace wayfern {

void MacOSComputerAccessibilityReader::readAhead(std::span<const platform::AccessibilityElement> elements,
                                                 std::span<const std::string> names) const {
  auto* diagnostics = observationDiagnostics.get();
  if (diagnostics == nullptr || elements.empty() || names.empty()) return;
  if (cancellation.stop_requested() || clock->now() >= deadline) return;
  const auto wanted = static_cast<std::int64_t>(elements.size() * names.size());
  if (diagnostics->cachedValueCount() + wanted > kObservationCacheLimit) return;

  std::vector<platform::AccessibilityElement> asked;
  std::unordered_set<platform::AccessibilityElement> seen;
  for (const auto& element : elements) {
    // An element of an unmonitored process keeps nothing in the cache.
    if (!diagnostics->ensureInvalidationMonitor(element)) continue;
    const bool cached = std::ranges::all_of(
        names, [&](const std::string& name) { return diagnostics->cachedAttributeValue(element, name).has_value(); });
    if (!cached && seen.insert(element).second) asked.push_back(element);
  }
  if (asked.empty()) return;
  const auto revision = diagnostics->dropInvalidatedCaches();
  const auto outcomes = client->copyMultipleAttributeValuesOfElements(asked, names);
  if (outcomes.size() != asked.size()) return;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const auto& outcome = outcomes[i];
    if (!outcome || outcome->size() != names.size()) continue;
    for (std::size_t j = 0; j < names.size(); ++j) {
      // What an earlier read found stays what later reads find.
      if (diagnostics->cachedAttributeValue(asked[i], names[j])) continue;
      if (auto entry = MacOSComputerAXObservedValue::fromEntry((*outcome)[j])) {
        diagnostics->storeCachedAttributeValue(*entry, asked[i], names[j], revision);
      }
    }
  }
}

bool MacOSComputerAccessibilityReader::isKnownUnshown(const platform::AccessibilityElement& element) const {
  if (!observationDiagnostics) return false;
  const auto known = [&](std::string_view name) {
    const auto value = observationDiagnostics->cachedAttributeValue(element, name);
    return value && value->object ? value->object : std::nullopt;
  };
  if (known("AXHidden") == platform::AccessibilityValue::boolean(true)) return true;
  const auto position = known("AXPosition");
  const auto* origin = position ? position->as<platform::DesktopPoint>() : nullptr;
  return origin != nullptr && isNotDrawnOrigin(*origin);
}

void MacOSComputerAccessibilityReader::readActionsAhead(std::span<const platform::AccessibilityElement> elements) const {
  auto* diagnostics = observationDiagnostics.get();
  if (diagnostics == nullptr || elements.empty()) return;
  if (cancellation.stop_requested() || clock->now() >= deadline) return;
  const auto readValue = [&](const platform::AccessibilityElement& element, std::string_view name) {
    const auto known = diagnostics->cachedAttributeValue(element, name);
    return known && known->object ? known->object : std::nullopt;
  };
  std::vector<platform::AccessibilityElement> visible;
  std::unordered_set<platform::AccessibilityElement> seen;
  for (const auto& element : elements) {
    if (!diagnostics->ensureInvalidationMonitor(element) || diagnostics->cachedActionNames(element)) continue;
    if (isKnownUnshown(element)) continue;
    if (seen.insert(element).second) visible.push_back(element);
  }
  if (visible.empty()) return;
  const auto revision = diagnostics->dropInvalidatedCaches();
  const auto actions = client->copyActionNamesOfElements(visible);
  for (std::size_t i = 0; i < actions.size() && i < visible.size(); ++i) {
    if (actions[i]) diagnostics->storeActionNames(*actions[i], visible[i], revision);
  }
  // The settable checks the element's facts and its disclosure actions make where the value is there.
  for (const std::string_view name : {"AXSelected", "AXDisclosing"}) {
    std::vector<platform::AccessibilityElement> holding;
    for (const auto& element : visible) {
      if (readValue(element, name) && !diagnostics->cachedSettable(element, name)) holding.push_back(element);
    }
    if (holding.empty()) continue;
    const auto settable = client->isAttributeSettableOfElements(holding, name);
    for (std::size_t i = 0; i < settable.size() && i < holding.size(); ++i) {
      if (settable[i]) diagnostics->storeSettable(*settable[i], holding[i], name, revision);
    }
  }
}

}  // namespace wayfern
