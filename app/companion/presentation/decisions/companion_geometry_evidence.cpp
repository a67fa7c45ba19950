#include "app/companion/presentation/decisions/companion_geometry_evidence.hpp"

#include <algorithm>

namespace wayfern {

bool hasGeometryEvidenceFrom(const WindowFactCandidate<WindowGeometry>& candidate, WindowEvidenceSource source) {
  return std::ranges::any_of(candidate.evidence,
                             [source](const WindowEvidence& evidence) { return evidence.source == source; });
}

std::optional<std::chrono::system_clock::time_point> newestGeometryEvidenceAt(
    const WindowFactCandidate<WindowGeometry>& candidate, WindowEvidenceSource source) {
  std::optional<std::chrono::system_clock::time_point> newest;
  for (const WindowEvidence& evidence : candidate.evidence) {
    if (evidence.source != source) continue;
    if (!newest || evidence.observedAt > *newest) newest = evidence.observedAt;
  }
  return newest;
}

}  // namespace wayfern
