#pragma once
// The reduced, revisioned state of one observed window, and the token that refers to one such state.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

// Numbers the geometry changes of a window: the snapshot revision of the last geometry value.
struct WindowGeometryRevision : foundation::TypedID<WindowGeometryRevision, std::uint64_t, foundation::IDOrder::ordered> {};

struct WindowSnapshot {
  WindowObservationID observationID;
  WindowIdentity identity;
  std::uint64_t revision = 0;  // one more for every reduced batch
  WindowGeometryRevision geometryRevision;
  WindowFact<WindowGeometry> geometry = WindowFact<WindowGeometry>::notObserved();
  WindowFact<WindowLifecycle> lifecycle = WindowFact<WindowLifecycle>::notObserved();
  WindowFact<WindowVisibility> visibility = WindowFact<WindowVisibility>::notObserved();
  WindowFact<WindowFullscreen> fullscreen = WindowFact<WindowFullscreen>::notObserved();
  WindowFact<DesktopSpacePhase> spacePhase = WindowFact<DesktopSpacePhase>::notObserved();

  // Revision 0 and every fact unavailable as not observed, with no evidence.
  static WindowSnapshot initial(WindowObservationID observationID, WindowIdentity identity);
  friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

// Lets work planned on one state of a window be recognised later as belonging to another run, another
// window or older state.
struct WindowSnapshotToken {
  WindowObservationID observationID;
  WindowIdentity identity;
  std::uint64_t revision = 0;
  WindowGeometryRevision geometryRevision;

  static WindowSnapshotToken of(const WindowSnapshot& snapshot);
  friend bool operator==(const WindowSnapshotToken&, const WindowSnapshotToken&) = default;
};

// {"rawValue": unsigned 64-bit} and {"observationID","identity","revision","geometryRevision"}: both
// kept in the thread-window binding file.
foundation::Json toJSON(const WindowGeometryRevision& revision);
foundation::Decoded<WindowGeometryRevision> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<WindowGeometryRevision>);
foundation::Json toJSON(const WindowSnapshotToken& token);
foundation::Decoded<WindowSnapshotToken> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<WindowSnapshotToken>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::WindowSnapshotToken> {
  std::size_t operator()(const wayfern::WindowSnapshotToken& token) const noexcept;
};
