#include "app/windows/observation_model/window_snapshot.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

WindowSnapshot WindowSnapshot::initial(WindowObservationID observationID, WindowIdentity identity) {
  WindowSnapshot snapshot;
  snapshot.observationID = observationID;
  snapshot.identity = identity;
  return snapshot;
}

WindowSnapshotToken WindowSnapshotToken::of(const WindowSnapshot& snapshot) {
  return {snapshot.observationID, snapshot.identity, snapshot.revision, snapshot.geometryRevision};
}

FOUNDATION_JSON_RECORD_OUT_OF_LINE(WindowGeometryRevision, rawValue)

FOUNDATION_JSON_RECORD_OUT_OF_LINE(WindowSnapshotToken, observationID, identity, revision, geometryRevision)

}  // namespace wayfern

std::size_t std::hash<wayfern::WindowSnapshotToken>::operator()(
    const wayfern::WindowSnapshotToken& token) const noexcept {
  std::size_t seed = std::hash<wayfern::WindowObservationID>{}(token.observationID);
  const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(std::hash<wayfern::WindowIdentity>{}(token.identity));
  mix(std::hash<std::uint64_t>{}(token.revision));
  mix(std::hash<std::uint64_t>{}(token.geometryRevision.rawValue));
  return seed;
}
