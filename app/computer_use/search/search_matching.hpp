#pragma once
// Which elements of one read tree match a query text, and how: exactly (some text of the element is the
// query) or by containment (one text holds the query, or every word of a query of several words). Texts
// and queries are compared folded: case, accents and character width ignored, white space collapsed,
// the same in every locale. Pure: it reads nothing and never fails.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_role_sets.hpp"
#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "app/computer_use/request_model/computer_inspect_request.hpp"
#include "app/computer_use/request_model/computer_search_result.hpp"

namespace wayfern {

struct MacOSComputerSearchMatchSet {
  static constexpr std::size_t kMaximumMatches = 32;

  std::map<std::string, ComputerSearchMatchKind, std::less<>> matchKindsByElementID;
  bool truncated = false;  // more matched than the set holds

  // Exact matches first, then containing ones, each in candidate order; the first 32 enter the set.
  static MacOSComputerSearchMatchSet match(std::string_view query,
                                           const std::vector<MacOSComputerElementCandidate>& candidates);
  friend bool operator==(const MacOSComputerSearchMatchSet&, const MacOSComputerSearchMatchSet&) = default;
};

// Query index (from 0, in request order) to its match set; every query has an entry.
using MacOSComputerSearchMatchSets = std::map<std::int64_t, MacOSComputerSearchMatchSet>;

MacOSComputerSearchMatchSets matchSearchQueries(const std::vector<ComputerSearchQuery>& queries,
                                                const std::vector<MacOSComputerElementCandidate>& candidates);
bool hasAnySearchMatch(const MacOSComputerSearchMatchSets& matches);

// Folded (case, diacritics and width), split at white space, joined by single spaces.
std::string normalizeSearchText(std::string_view text);

}  // namespace wayfern
