#pragma once
// What a search of a window's accessibility tree found, and its rendering for the model.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"
#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/request_model/computer_inspect_result.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerSearchStatus, matched, notFound, decisionRequired)
FOUNDATION_NAMED_ENUM(ComputerSearchDecision, scrollScopeRequired, scrollOutcomeUnknown, accessibilityCoverageIncomplete)
FOUNDATION_NAMED_ENUM(ComputerSearchMatchKind, exact, contains)
FOUNDATION_NAMED_ENUM(ComputerSearchVisibility, visible, offscreen, unknown)
FOUNDATION_NAMED_ENUM(ComputerSearchStopReason, matchFound, maximumScrollsReached, boundaryReached, returnedToStart,
                      movementUnverified)

struct ComputerSearchElement {
  std::optional<std::string> id;
  std::optional<ComputerAccessibilityElementSignature> signature;  // never rendered
  std::string description;
  std::optional<ComputerSearchMatchKind> matchKind;
  std::optional<ComputerSearchVisibility> visibility;
  bool detailsTruncated = false;
  std::optional<ComputerAccessibilityTextSelection> textSelection;
  std::optional<ComputerWindowLocalBounds> bounds;
  std::vector<ComputerSearchElement> children;

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerSearchElement&, const ComputerSearchElement&) = default;
};

struct ComputerSearchQueryResult {
  std::int64_t queryIndex = 0;  // not rendered
  std::string queryText;
  std::vector<ComputerSearchElement> elements;
  bool notFound = false;        // not rendered
  bool truncated = false;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerSearchQueryResult&, const ComputerSearchQueryResult&) = default;
};

struct ComputerSearchScrollRegion {
  std::string id;
  std::optional<ComputerAccessibilityElementSignature> signature;  // never rendered
  std::string description;
  bool detailsTruncated = false;
  std::vector<ComputerScrollAxis> axes;
  std::optional<ComputerWindowLocalBounds> bounds;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerSearchScrollRegion&, const ComputerSearchScrollRegion&) = default;
};

struct ComputerSearchScrollProgress {
  std::string scopeElementID;
  ComputerSearchDirection initialDirection = ComputerSearchDirection::down;
  ComputerSearchDirection finalDirection = ComputerSearchDirection::down;
  std::int64_t scrollsPerformed = 0;
  bool reversed = false;
  ComputerSearchStopReason stopReason = ComputerSearchStopReason::matchFound;  // never rendered
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerSearchScrollProgress&, const ComputerSearchScrollProgress&) = default;
};

struct ComputerSearchResult {
  std::uint32_t windowID = 0;
  ComputerSearchStatus status = ComputerSearchStatus::notFound;
  std::optional<ComputerSearchDecision> decision;
  std::vector<ComputerSearchQueryResult> queries;
  std::vector<ComputerSearchScrollRegion> scrollRegions;
  std::optional<ComputerSearchScrollProgress> scroll;
  std::vector<ComputerInspectElement> elements;
  bool truncated = false;
  std::optional<ComputerSearchCoverageStopReason> coverageStopReason;
  std::map<std::string, ComputerElementReferenceDescriptor, std::less<>> referenceDescriptors;  // never rendered
  std::vector<std::uint32_t> relatedWindowIDs;

  // Match ids become their aliases and lose their id without one (all of them with an empty map);
  // region ids become their alias when they have one and stay otherwise.
  ComputerSearchResult applyingAliases(const std::map<std::string, std::string, std::less<>>& aliases) const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerSearchResult&, const ComputerSearchResult&) = default;
};

}  // namespace wayfern
