#include "app/windows/observation_model/window_snapshot_reducer.hpp"

#include <algorithm>
#include <limits>

namespace wayfern {

namespace {

bool evidenceFromAny(const WindowEvidence& evidence, const std::vector<WindowEvidenceSource>& sources) {
  return std::ranges::find(sources, evidence.source) != sources.end();
}

template <class Value>
std::vector<WindowFactCandidate<Value>> currentCandidates(const WindowFact<Value>& fact) {
  using Fact = WindowFact<Value>;
  if (const auto* known = std::get_if<typename Fact::known>(&fact.value)) return {known->candidate};
  if (const auto* conflicted = std::get_if<typename Fact::conflicted>(&fact.value)) return conflicted->candidates;
  return {};
}

// Drops the evidence of `sources` from every candidate, and the candidates left without evidence.
template <class Value>
void withdrawSources(std::vector<WindowFactCandidate<Value>>& candidates,
                     const std::vector<WindowEvidenceSource>& sources) {
  for (auto& candidate : candidates) {
    std::erase_if(candidate.evidence,
                  [&](const WindowEvidence& evidence) { return evidenceFromAny(evidence, sources); });
  }
  std::erase_if(candidates, [](const WindowFactCandidate<Value>& candidate) { return candidate.evidence.empty(); });
}

// One candidate or several; never called with none.
template <class Value>
WindowFact<Value> factOfCandidates(std::vector<WindowFactCandidate<Value>> candidates) {
  using Fact = WindowFact<Value>;
  if (candidates.size() == 1) return typename Fact::known{std::move(candidates.front())};
  return typename Fact::conflicted{std::move(candidates)};
}

template <class Value>
WindowFact<Value> mergeValue(const WindowFact<Value>& fact, const Value& value, const WindowEvidenceBundle& bundle) {
  using Fact = WindowFact<Value>;
  std::vector<WindowEvidence> incoming = bundle.evidenceList();
  if (std::holds_alternative<typename Fact::unavailable>(fact.value)) {
    return typename Fact::known{{value, std::move(incoming)}};
  }
  auto candidates = currentCandidates(fact);
  withdrawSources(candidates, bundle.sources());
  const auto same = std::ranges::find_if(candidates, [&](const auto& candidate) { return candidate.value == value; });
  if (same != candidates.end()) {
    same->evidence.insert(same->evidence.end(), incoming.begin(), incoming.end());
  } else {
    candidates.push_back({value, std::move(incoming)});
  }
  return factOfCandidates(std::move(candidates));
}

template <class Value>
WindowFact<Value> withdrawSource(const WindowFact<Value>& fact, const WindowObservedFact::unavailable& unavailable,
                                 const WindowEvidenceBundle& bundle) {
  using Fact = WindowFact<Value>;
  auto candidates = currentCandidates(fact);
  withdrawSources(candidates, {unavailable.source});
  if (candidates.empty()) {
    return typename Fact::unavailable{
        WindowFactUnavailableReason::sourceUnavailable{unavailable.source, unavailable.reason}, bundle.evidenceList()};
  }
  return factOfCandidates(std::move(candidates));
}

std::expected<void, WindowSnapshotReductionError> validateUnavailable(const WindowObservedFact::unavailable& fact,
                                                                      const WindowEvidenceBundle& bundle) {
  const WindowEvidenceSource required = fact.reason.requiredSource();
  if (required != fact.source) {
    return std::unexpected(WindowSnapshotReductionError::sourceUnavailabilityReasonMismatch{fact.source, required});
  }
  if (!fact.reason.pertainsTo(fact.kind)) {
    return std::unexpected(WindowSnapshotReductionError::sourceUnavailabilityFactMismatch{fact.kind, fact.reason});
  }
  std::vector<WindowEvidenceSource> sources = bundle.sources();
  if (sources != std::vector<WindowEvidenceSource>{fact.source}) {
    return std::unexpected(
        WindowSnapshotReductionError::sourceUnavailabilityEvidenceMismatch{fact.source, std::move(sources)});
  }
  return {};
}

void withdrawFromSnapshot(WindowSnapshot& snapshot, const WindowObservedFact::unavailable& fact,
                          const WindowEvidenceBundle& bundle) {
  switch (fact.kind) {
    case WindowObservedFactKind::geometry:
      snapshot.geometry = withdrawSource(snapshot.geometry, fact, bundle);
      return;
    case WindowObservedFactKind::lifecycle:
      snapshot.lifecycle = withdrawSource(snapshot.lifecycle, fact, bundle);
      return;
    case WindowObservedFactKind::visibility:
      snapshot.visibility = withdrawSource(snapshot.visibility, fact, bundle);
      return;
    case WindowObservedFactKind::fullscreen:
      snapshot.fullscreen = withdrawSource(snapshot.fullscreen, fact, bundle);
      return;
    case WindowObservedFactKind::spacePhase:
      snapshot.spacePhase = withdrawSource(snapshot.spacePhase, fact, bundle);
      return;
  }
}

std::expected<void, WindowSnapshotReductionError> applyObservation(WindowSnapshot& snapshot,
                                                                   const WindowObservation& observation,
                                                                   std::uint64_t next) {
  if (observation.identity != snapshot.identity) {
    return std::unexpected(WindowSnapshotReductionError::identityMismatch{snapshot.identity, observation.identity});
  }
  const WindowEvidenceBundle& bundle = observation.evidence;
  using Fact = WindowObservedFact;
  if (const auto* unavailable = std::get_if<Fact::unavailable>(&observation.fact.value)) {
    if (auto valid = validateUnavailable(*unavailable, bundle); !valid) return valid;
    withdrawFromSnapshot(snapshot, *unavailable, bundle);
  } else {
    std::visit(CaseVisitor{
                   [&](const Fact::geometry& fact) {
                     snapshot.geometry = mergeValue(snapshot.geometry, fact.value, bundle);
                     // Even an unchanged geometry moves the revision: a value was observed.
                     snapshot.geometryRevision = WindowGeometryRevision{next};
                   },
                   [&](const Fact::lifecycle& fact) {
                     snapshot.lifecycle = mergeValue(snapshot.lifecycle, fact.value, bundle);
                   },
                   [&](const Fact::visibility& fact) {
                     snapshot.visibility = mergeValue(snapshot.visibility, fact.value, bundle);
                   },
                   [&](const Fact::fullscreen& fact) {
                     snapshot.fullscreen = mergeValue(snapshot.fullscreen, fact.value, bundle);
                   },
                   [&](const Fact::spacePhase& fact) {
                     snapshot.spacePhase = mergeValue(snapshot.spacePhase, fact.value, bundle);
                   },
                   [](const Fact::unavailable&) {},
               },
               observation.fact.value);
  }
  snapshot.revision = next;
  return {};
}

}  // namespace

std::expected<WindowSnapshot, WindowSnapshotReductionError> WindowSnapshotReducer::reduce(
    const WindowSnapshot& snapshot, const WindowObservationBatch& batch) const {
  if (snapshot.revision == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(WindowSnapshotReductionError::revisionOverflow{snapshot.identity});
  }
  const std::uint64_t next = snapshot.revision + 1;
  WindowSnapshot working = snapshot;
  for (const WindowObservation& observation : batch.observations()) {
    if (auto applied = applyObservation(working, observation, next); !applied)
      return std::unexpected(std::move(applied).error());
  }
  return working;
}

}  // namespace wayfern
