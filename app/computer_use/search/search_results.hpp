#pragma once
// The shapes of every search result, with the element ids and reference descriptors that go with them;
// the check of a scope the request names; and the choice of the one scroll region a search that found
// nothing may scroll, or the result that asks the model to decide. Pure: it reads nothing from the target.
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/computer_use/inspect/inspect_rendering.hpp"
#include "app/computer_use/search/search_result_projector.hpp"

namespace wayfern {

// Scroll this element, or end the search with this result.
using MacOSComputerSearchScopeSelection = std::variant<ComputerAccessibilityElementID, ComputerSearchResult>;

// `scrollScopeInvalid` unless some candidate of the read has the id and a scroll-container role.
InspectResult<void> validateSearchScope(std::string_view scopeElementID, const MacOSComputerSearchTreeRead& read,
                                        std::uint32_t windowID);

// The regions of the read whose id is the given one.
std::vector<ComputerSearchScrollRegion> scrollRegionsWithID(std::string_view elementID, const MacOSComputerSearchTreeRead& read);

// The descriptor of every id that has a path in the read's unfolded tree.
ComputerElementReferenceDescriptors searchReferenceDescriptors(const MacOSComputerSearchTreeRead& read,
                                                               const std::set<std::string, std::less<>>& elementIDs);

// Every id of the query results' elements, at any depth.
std::set<std::string, std::less<>> searchResultElementIDs(const std::vector<ComputerSearchQueryResult>& queries);

struct MacOSComputerSearchResults {
  const ComputerSearchRequest& request;
  const MacOSComputerSearchTreeRead& read;

  ComputerSearchResult matched(std::optional<ComputerSearchScrollProgress> scroll) const;
  // Every query listed; only the scope's own region when a scope is known (the progress's, else the
  // request's).
  ComputerSearchResult notFound(std::optional<ComputerSearchScrollProgress> scroll) const;
  ComputerSearchResult scopeRequired() const;
  ComputerSearchResult coverageIncomplete(std::vector<ComputerSearchScrollRegion> regions,
                                          std::optional<ComputerSearchScrollProgress> scroll) const;
  ComputerSearchResult unverifiedScroll(std::string_view scopeElementID, ComputerSearchScrollProgress scroll) const;

  // The request's scope; else the one region along the direction's axis; else the one region without
  // axes; else a result.
  InspectResult<MacOSComputerSearchScopeSelection> selectScrollScope(
      const std::vector<ComputerSearchScrollRegion>& regions) const;

 private:
  ComputerSearchResult base(ComputerSearchStatus status) const;
  // The window's elements rendered as an inspect renders them, with the regions' descriptors merged in.
  ComputerSearchResult decisionRequired(ComputerSearchDecision decision, std::vector<ComputerSearchScrollRegion> regions,
                                        bool& elementsTruncated) const;
};

}  // namespace wayfern
