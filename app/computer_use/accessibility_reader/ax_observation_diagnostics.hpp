#pragma once
// MacOSComputerAXObservationDiagnostics: the record of one bounded read of a window's accessibility
// tree. It counts why the observation may be incomplete (unavailable attributes, elements whose children
// could not be read, a traversal limit, changes the target announced) and caches attribute outcomes,
// child lists and ranges of children for the observation's life, each cache bounded at 16,384 counted
// items. Every cached process has an invalidation monitor; any change it reports empties all caches.
// Shared by the reader, its copies and its batches; used by one task at a time, so not locked.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/computer_use/accessibility_reader/ax_cache_invalidation.hpp"
#include "app/computer_use/accessibility_reader/ax_observed_value.hpp"
#include "app/computer_use/accessibility_reader/child_selection.hpp"
#include "app/computer_use/request_model/computer_accessibility_attribute.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The bound of each of the three caches.
inline constexpr std::int64_t kObservationCacheLimit = 16384;

class MacOSComputerAXObservationDiagnostics {
 public:
  MacOSComputerAXObservationDiagnostics(platform::AccessibilityClient& client, const foundation::Clock& clock,
                                        foundation::Clock::TimePoint deadline, std::stop_token cancellation = {});
  MacOSComputerAXObservationDiagnostics(const MacOSComputerAXObservationDiagnostics&) = delete;
  MacOSComputerAXObservationDiagnostics& operator=(const MacOSComputerAXObservationDiagnostics&) = delete;

  // Whether the element's process is monitored, installing its monitor on first use; a process whose
  // monitor cannot be made is not tried again.
  bool ensureInvalidationMonitor(const platform::AccessibilityElement& element);
  // Empties every cache when a monitored process announced a change since the last look; the revision.
  std::int64_t dropInvalidatedCaches();

  std::optional<MacOSComputerAXObservedValue> cachedAttributeValue(const platform::AccessibilityElement& element,
                                                                   std::string_view name);
  // Keeps the outcome when the process is monitored and, with a revision, nothing changed since it.
  void storeCachedAttributeValue(const MacOSComputerAXObservedValue& value,
                                 const platform::AccessibilityElement& element, std::string_view name,
                                 std::optional<std::int64_t> revision);

  // `complete`: false for the all-children variant, true for the visible one.
  std::optional<MacOSComputerChildSelection> cachedChildren(const platform::AccessibilityElement& element,
                                                            bool complete);
  void storeCachedChildren(const MacOSComputerChildSelection& selection, const platform::AccessibilityElement& element,
                           bool complete, std::optional<std::int64_t> revision);

  // `count` elements of the array attribute from `offset` on, when a range read at the same total holds them.
  std::optional<std::vector<platform::AccessibilityElement>> cachedRange(const platform::AccessibilityElement& element,
                                                                         std::string_view name, std::int64_t offset,
                                                                         std::int64_t count, std::int64_t total);
  // Keeps a range read under `revision` (none: the process is not monitored, nothing is kept).
  void storeRange(const platform::AccessibilityElement& element, std::string_view name, std::int64_t offset,
                  std::int64_t total, std::vector<platform::AccessibilityElement> elements,
                  std::optional<std::int64_t> revision);

  // Action names and settable checks read ahead, kept like attribute outcomes (successes only), bounded
  // by a count of their own.
  std::optional<std::vector<std::string>> cachedActionNames(const platform::AccessibilityElement& element);
  void storeActionNames(std::vector<std::string> names, const platform::AccessibilityElement& element,
                        std::int64_t revision);
  std::optional<bool> cachedSettable(const platform::AccessibilityElement& element, std::string_view name);
  void storeSettable(bool settable, const platform::AccessibilityElement& element, std::string_view name,
                     std::int64_t revision);

  void recordUnavailableAttribute(const platform::AccessibilityElement& element, ComputerAccessibilityAttribute attribute);
  bool isChildrenUnavailable(const platform::AccessibilityElement& element);
  void markTraversalLimited();

  std::optional<ComputerSearchCoverageStopReason> coverageStopReason();
  // {"cacheInvalidations", "unavailableAttributes", "traversalLimited"} once the observation is incomplete.
  std::optional<foundation::Json> evidenceJSON();

  foundation::Clock::TimePoint deadline() const { return deadline_; }
  std::int64_t revision() const { return revision_; }
  std::int64_t invalidationCount() const { return invalidationCount_; }
  bool incompleteValue() const { return incompleteValue_; }
  bool traversalLimited() const { return traversalLimited_; }
  const std::map<std::string, std::int64_t, std::less<>>& unavailableAttributes() const {
    return unavailableAttributes_;
  }
  std::int64_t cachedValueCount() const { return cachedValueCount_; }
  std::int64_t cachedChildCount() const { return cachedChildCount_; }
  std::int64_t rangedElementCount() const { return rangedElementCount_; }

 private:
  struct CachedChildren {
    bool complete = false;
    MacOSComputerChildSelection selection;
  };
  struct ArrayRange {
    std::string name;
    std::int64_t offset = 0;
    std::int64_t total = 0;
    std::vector<platform::AccessibilityElement> elements;
  };
  bool mayStore(const platform::AccessibilityElement& element, std::optional<std::int64_t> revision);

  platform::AccessibilityClient& client_;
  const foundation::Clock& clock_;
  foundation::Clock::TimePoint deadline_;
  std::stop_token cancellation_;
  std::map<std::int32_t, std::unique_ptr<MacOSComputerAXCacheInvalidation>> monitors_;
  std::map<std::int32_t, std::int64_t> monitorRevisions_;
  std::set<std::int32_t> unmonitoredProcesses_;
  std::int64_t revision_ = 0;
  std::int64_t invalidationCount_ = 0;
  std::map<std::string, std::int64_t, std::less<>> unavailableAttributes_;
  std::unordered_set<platform::AccessibilityElement> unavailableChildren_;
  bool incompleteValue_ = false;
  bool traversalLimited_ = false;
  std::unordered_map<platform::AccessibilityElement, std::map<std::string, MacOSComputerAXObservedValue, std::less<>>>
      cache_;
  std::int64_t cachedValueCount_ = 0;
  std::unordered_map<platform::AccessibilityElement, std::vector<CachedChildren>> childCache_;
  std::int64_t cachedChildCount_ = 0;
  std::unordered_map<platform::AccessibilityElement, std::vector<std::string>> actionNames_;
  std::unordered_map<platform::AccessibilityElement, std::map<std::string, bool, std::less<>>> settable_;
  std::int64_t cachedAnswerCount_ = 0;
  std::unordered_map<platform::AccessibilityElement, std::vector<ArrayRange>> arrayRanges_;
  std::int64_t rangedElementCount_ = 0;
};

}  // namespace wayfern
