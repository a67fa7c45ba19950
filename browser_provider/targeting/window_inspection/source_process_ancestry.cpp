#include "browser_provider/targeting/window_inspection/source_process_ancestry.hpp"

#include <set>

namespace browser_provider {
namespace {

constexpr int kMaximumReads = 16;

BrowserSourceProcessAncestryObservation unavailable(std::string reason,
                                                    std::optional<std::int32_t> code = std::nullopt) {
  return {BrowserSourceProcessAncestryObservation::Unavailable{std::move(reason), code}};
}

}  // namespace

BrowserSourceProcessAncestryObservation BrowserSourceProcessAncestryObservation::observe(
    std::int32_t ancestor, std::int32_t start, platform::ProcessTable& processes) {
  if (ancestor <= 0 || start <= 0) return unavailable("processIdentityUnavailable");
  std::set<std::int32_t> visited;
  std::int32_t current = start;
  for (int reads = 0; current != ancestor && current >= 2;) {
    if (!visited.insert(current).second) return unavailable("processAncestryCycle");
    const auto parentage = processes.parentage(current);
    if (!parentage) return unavailable("processAncestryReadFailed", parentage.error());
    // The record read must be the process asked for.
    if (parentage->processID != current) return unavailable("processAncestryReadFailed", 0);
    current = parentage->parentProcessID;
    if (++reads == kMaximumReads) return unavailable("processAncestryDepthExceeded");
  }
  if (current == ancestor) return {Matches{}};
  return {Different{}};
}

}  // namespace browser_provider
