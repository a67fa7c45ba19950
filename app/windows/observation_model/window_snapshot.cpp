#include "app/windows/observation_model/window_snapshot.hpp"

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

foundation::Json toJSON(const WindowGeometryRevision& revision) {
  return foundation::JsonObjectWriter().set("rawValue", revision.rawValue).done();
}

foundation::Decoded<WindowGeometryRevision> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<WindowGeometryRevision>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(rawValue, reader.required<std::uint64_t>("rawValue"));
  return WindowGeometryRevision{rawValue};
}

foundation::Json toJSON(const WindowSnapshotToken& token) {
  return foundation::JsonObjectWriter()
      .set("observationID", token.observationID)
      .set("identity", token.identity)
      .set("revision", token.revision)
      .set("geometryRevision", token.geometryRevision)
      .done();
}

foundation::Decoded<WindowSnapshotToken> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<WindowSnapshotToken>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(observationID, reader.required<WindowObservationID>("observationID"));
  FOUNDATION_TRY(identity, reader.required<WindowIdentity>("identity"));
  FOUNDATION_TRY(revision, reader.required<std::uint64_t>("revision"));
  FOUNDATION_TRY(geometryRevision, reader.required<WindowGeometryRevision>("geometryRevision"));
  return WindowSnapshotToken{observationID, identity, revision, geometryRevision};
}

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
