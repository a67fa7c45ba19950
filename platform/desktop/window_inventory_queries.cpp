#include "platform/desktop/window_inventory_queries.hpp"

#include <algorithm>
#include <set>

namespace platform {

std::vector<std::uint32_t> associatedWindowsOf(std::uint32_t windowID,
                                               const std::map<std::uint32_t, std::uint32_t>& transientFor) {
  std::vector<std::uint32_t> associated{windowID};
  std::set<std::uint32_t> seen{windowID};
  // A client may make a cycle of transient-for hints: each window is taken once.
  for (auto owner = transientFor.find(windowID); owner != transientFor.end() && seen.insert(owner->second).second;
       owner = transientFor.find(owner->second)) {
    associated.push_back(owner->second);
  }
  std::vector<std::uint32_t> frontier{windowID};
  while (!frontier.empty()) {
    std::vector<std::uint32_t> next;
    for (const auto& [window, owner] : transientFor) {
      if (std::ranges::find(frontier, owner) != frontier.end() && seen.insert(window).second) {
        associated.push_back(window);
        next.push_back(window);
      }
    }
    frontier = std::move(next);
  }
  return associated;
}

}  // namespace platform
