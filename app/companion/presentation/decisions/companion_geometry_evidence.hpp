#pragma once
// What the geometry decisions read of a candidate's evidence: whether a source reported it, and when it
// last did.
#include <chrono>
#include <optional>

#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_geometry.hpp"

namespace wayfern {

bool hasGeometryEvidenceFrom(const WindowFactCandidate<WindowGeometry>& candidate, WindowEvidenceSource source);

// The latest `observedAt` among the candidate's evidence of `source`; none when that source has none.
std::optional<std::chrono::system_clock::time_point> newestGeometryEvidenceAt(
    const WindowFactCandidate<WindowGeometry>& candidate, WindowEvidenceSource source);

}  // namespace wayfern
