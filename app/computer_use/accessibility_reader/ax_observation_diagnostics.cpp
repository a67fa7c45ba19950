#include "app/computer_use/accessibility_reader/ax_observation_diagnostics.hpp"

#include <algorithm>
#include <utility>

namespace wayfern {

using platform::AccessibilityElement;

namespace {

// A list of no or one child still takes a place in the budget.
std::int64_t budgetCount(std::size_t count) { return std::max<std::int64_t>(1, static_cast<std::int64_t>(count)); }

}  // namespace

MacOSComputerAXObservationDiagnostics::MacOSComputerAXObservationDiagnostics(platform::AccessibilityClient& client,
                                                                             const foundation::Clock& clock,
                                                                             foundation::Clock::TimePoint deadline,
                                                                             std::stop_token cancellation)
    : client_(client), clock_(clock), deadline_(deadline), cancellation_(std::move(cancellation)) {}

bool MacOSComputerAXObservationDiagnostics::ensureInvalidationMonitor(const AccessibilityElement& element) {
  const auto processID = client_.getPid(element);
  if (!processID) return false;
  if (unmonitoredProcesses_.contains(*processID)) return false;
  if (monitors_.contains(*processID)) {
    dropInvalidatedCaches();
    return true;
  }
  auto monitor = MacOSComputerAXCacheInvalidation::make(client_, clock_, element, deadline_, cancellation_);
  if (!monitor) {
    unmonitoredProcesses_.insert(*processID);
    return false;
  }
  monitorRevisions_[*processID] = monitor->currentEpoch();
  monitors_.emplace(*processID, std::move(monitor));
  dropInvalidatedCaches();
  return true;
}

std::int64_t MacOSComputerAXObservationDiagnostics::dropInvalidatedCaches() {
  for (const auto& [processID, monitor] : monitors_) {
    const auto epoch = monitor->currentEpoch();
    auto& seen = monitorRevisions_[processID];
    if (epoch == seen) continue;
    seen = epoch;
    ++revision_;
    cache_.clear();
    childCache_.clear();
    arrayRanges_.clear();
    actionNames_.clear();
    settable_.clear();
    cachedAnswerCount_ = 0;
    unavailableChildren_.clear();
    cachedValueCount_ = 0;
    cachedChildCount_ = 0;
    rangedElementCount_ = 0;
    ++invalidationCount_;
    incompleteValue_ = true;
  }
  return revision_;
}

bool MacOSComputerAXObservationDiagnostics::mayStore(const AccessibilityElement& element,
                                                     std::optional<std::int64_t> revision) {
  if (!ensureInvalidationMonitor(element)) return false;
  return !revision || *revision == dropInvalidatedCaches();
}

std::optional<MacOSComputerAXObservedValue> MacOSComputerAXObservationDiagnostics::cachedAttributeValue(
    const AccessibilityElement& element, std::string_view name) {
  dropInvalidatedCaches();
  const auto entry = cache_.find(element);
  if (entry == cache_.end()) return std::nullopt;
  const auto value = entry->second.find(name);
  if (value == entry->second.end()) return std::nullopt;
  return value->second;
}

void MacOSComputerAXObservationDiagnostics::storeCachedAttributeValue(const MacOSComputerAXObservedValue& value,
                                                                      const AccessibilityElement& element,
                                                                      std::string_view name,
                                                                      std::optional<std::int64_t> revision) {
  if (!mayStore(element, revision)) return;
  const auto entry = cache_.find(element);
  if (entry == cache_.end()) {
    if (cachedValueCount_ >= kObservationCacheLimit) return;
    cache_[element].emplace(std::string(name), value);
    ++cachedValueCount_;
    return;
  }
  if (const auto cached = entry->second.find(name); cached != entry->second.end()) {
    cached->second = value;
    return;
  }
  if (cachedValueCount_ >= kObservationCacheLimit) return;
  entry->second.emplace(std::string(name), value);
  ++cachedValueCount_;
}

std::optional<MacOSComputerChildSelection> MacOSComputerAXObservationDiagnostics::cachedChildren(
    const AccessibilityElement& element, bool complete) {
  dropInvalidatedCaches();
  const auto entry = childCache_.find(element);
  if (entry == childCache_.end()) return std::nullopt;
  for (const auto& cached : entry->second) {
    if (cached.complete == complete) return cached.selection;
  }
  return std::nullopt;
}

void MacOSComputerAXObservationDiagnostics::storeCachedChildren(const MacOSComputerChildSelection& selection,
                                                                const AccessibilityElement& element, bool complete,
                                                                std::optional<std::int64_t> revision) {
  if (!mayStore(element, revision)) return;
  const auto count = budgetCount(selection.children.size());
  if (cachedChildCount_ + count > kObservationCacheLimit) return;
  if (cachedChildren(element, complete)) return;
  if (revision && *revision != dropInvalidatedCaches()) return;
  childCache_[element].push_back(CachedChildren{complete, selection});
  cachedChildCount_ += count;
}

std::optional<std::vector<AccessibilityElement>> MacOSComputerAXObservationDiagnostics::cachedRange(
    const AccessibilityElement& element, std::string_view name, std::int64_t offset, std::int64_t count,
    std::int64_t total) {
  dropInvalidatedCaches();
  const auto entry = arrayRanges_.find(element);
  if (entry == arrayRanges_.end()) return std::nullopt;
  for (const auto& range : entry->second) {
    if (range.name != name || range.total != total || range.offset > offset) continue;
    const auto start = offset - range.offset;
    if (static_cast<std::int64_t>(range.elements.size()) - start < count) continue;
    return std::vector<AccessibilityElement>(range.elements.begin() + start, range.elements.begin() + start + count);
  }
  return std::nullopt;
}

void MacOSComputerAXObservationDiagnostics::storeRange(const AccessibilityElement& element, std::string_view name,
                                                       std::int64_t offset, std::int64_t total,
                                                       std::vector<AccessibilityElement> elements,
                                                       std::optional<std::int64_t> revision) {
  if (!revision || !mayStore(element, revision)) return;
  if (offset < 0 || offset > total || total - offset < static_cast<std::int64_t>(elements.size())) return;
  const auto count = budgetCount(elements.size());
  if (rangedElementCount_ + count > kObservationCacheLimit) return;
  arrayRanges_[element].push_back(ArrayRange{std::string(name), offset, total, std::move(elements)});
  rangedElementCount_ += count;
}

std::optional<std::vector<std::string>> MacOSComputerAXObservationDiagnostics::cachedActionNames(
    const AccessibilityElement& element) {
  dropInvalidatedCaches();
  const auto entry = actionNames_.find(element);
  if (entry == actionNames_.end()) return std::nullopt;
  return entry->second;
}

void MacOSComputerAXObservationDiagnostics::storeActionNames(std::vector<std::string> names,
                                                             const AccessibilityElement& element,
                                                             std::int64_t revision) {
  if (!mayStore(element, revision) || cachedAnswerCount_ >= kObservationCacheLimit) return;
  if (actionNames_.try_emplace(element, std::move(names)).second) ++cachedAnswerCount_;
}

std::optional<bool> MacOSComputerAXObservationDiagnostics::cachedSettable(const AccessibilityElement& element,
                                                                          std::string_view name) {
  dropInvalidatedCaches();
  const auto entry = settable_.find(element);
  if (entry == settable_.end()) return std::nullopt;
  const auto found = entry->second.find(name);
  if (found == entry->second.end()) return std::nullopt;
  return found->second;
}

void MacOSComputerAXObservationDiagnostics::storeSettable(bool settable, const AccessibilityElement& element,
                                                          std::string_view name, std::int64_t revision) {
  if (!mayStore(element, revision) || cachedAnswerCount_ >= kObservationCacheLimit) return;
  if (settable_[element].try_emplace(std::string(name), settable).second) ++cachedAnswerCount_;
}

void MacOSComputerAXObservationDiagnostics::recordUnavailableAttribute(const AccessibilityElement& element,
                                                                       ComputerAccessibilityAttribute attribute) {
  incompleteValue_ = true;
  const auto name = foundation::caseName(attribute);
  auto counted = unavailableAttributes_.find(name);
  if (counted == unavailableAttributes_.end()) counted = unavailableAttributes_.emplace(std::string(name), 0).first;
  ++counted->second;
  if (attribute == ComputerAccessibilityAttribute::children) unavailableChildren_.insert(element);
}

bool MacOSComputerAXObservationDiagnostics::isChildrenUnavailable(const AccessibilityElement& element) {
  dropInvalidatedCaches();
  return unavailableChildren_.contains(element);
}

void MacOSComputerAXObservationDiagnostics::markTraversalLimited() {
  incompleteValue_ = true;
  traversalLimited_ = true;
}

std::optional<ComputerSearchCoverageStopReason> MacOSComputerAXObservationDiagnostics::coverageStopReason() {
  dropInvalidatedCaches();
  if (!incompleteValue_) return std::nullopt;
  if (traversalLimited_) return ComputerSearchCoverageStopReason::traversalLimitReached;
  if (!unavailableChildren_.empty()) return ComputerSearchCoverageStopReason::childrenReadFailed;
  return ComputerSearchCoverageStopReason::accessibilityReadIncomplete;
}

std::optional<foundation::Json> MacOSComputerAXObservationDiagnostics::evidenceJSON() {
  dropInvalidatedCaches();
  if (!incompleteValue_) return std::nullopt;
  foundation::JsonObject counts;
  for (const auto& [name, count] : unavailableAttributes_) counts.emplace(name, count);
  return foundation::JsonObject{{"cacheInvalidations", invalidationCount_},
                                {"unavailableAttributes", std::move(counts)},
                                {"traversalLimited", traversalLimited_}};
}

}  // namespace wayfern
