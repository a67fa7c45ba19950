#pragma once
// Turns what a search read and matched into the records its result carries: per query the smallest
// forest holding every matched element with its chain of semantic ancestors, the scroll regions of a
// read tree, and the text fingerprint the scroll loop compares before and after each scroll. Pure: it
// reads nothing from the target and never fails.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/search/search_matching.hpp"
#include "app/computer_use/search/search_tree_reader.hpp"

namespace wayfern {

struct MacOSComputerSearchResultProjector {
  static constexpr std::int64_t kProjectionBudget = 32768;  // characters of one projectQueries call
  static constexpr std::int64_t kSelectedTextLimit = 4096;  // per element
  static constexpr std::int64_t kRegionBudget = 8192;       // characters of one scrollRegions call
  static constexpr std::size_t kFingerprintTextPrefix = 192;

  // Without `includeUnmatched` a query without matches gives no result at all.
  static std::vector<ComputerSearchQueryResult> projectQueries(const std::vector<ComputerSearchQuery>& queries,
                                                               const MacOSComputerSearchMatchSets& matches,
                                                               const MacOSComputerSearchTreeRead& read,
                                                               bool includeUnmatched);
  // The visible scroll containers that show bounds, in candidate order.
  static std::vector<ComputerSearchScrollRegion> scrollRegions(const MacOSComputerVisibleTree& tree);
  // The lines of the visible candidates joined by line feeds; empty without any.
  static std::string fingerprint(const MacOSComputerVisibleTree& tree);
  // Role, "|", the first 192 characters of the searchable text, "|", the visible frame's whole points
  // ("110.0,210.0,50.0,20.0"), or "-" without one.
  static std::string fingerprintLine(const MacOSComputerElementCandidate& candidate);
};

// A screen rectangle relative to the window's top-left corner; nothing for an absent or empty one.
std::optional<ComputerWindowLocalBounds> searchWindowLocalBounds(const std::optional<platform::DesktopRect>& rectangle,
                                                                 const platform::DesktopRect& windowFrame);

}  // namespace wayfern
