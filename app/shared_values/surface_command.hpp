#pragma once
// The command numbering of a surface of ours drawn over another application's window: every directive
// for a surface carries the next sequence number of the surface's cursor, and a presenter refuses one
// that is not newer than the last it accepted, so a late directive can never undo a newer one.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/text/uuid.hpp"
#include "foundation/values/combined_hash.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct SurfaceID : foundation::TypedID<SurfaceID, foundation::Uuid> {
  static SurfaceID random() { return {foundation::Uuid::random()}; }
};

// {"rawValue": the UUID in upper case}; read in either case.
foundation::Json toJSON(const SurfaceID& id);
foundation::Decoded<SurfaceID> fromJSON(const foundation::Json& json, foundation::JsonTag<SurfaceID>);

struct SurfaceCommandID {
  SurfaceID surfaceID;
  std::uint64_t sequence = 0;
  friend bool operator==(const SurfaceCommandID&, const SurfaceCommandID&) = default;
};

struct SurfaceCommandOrderError {
  OBSERVATION_CASE(surfaceMismatch, SurfaceID expected; SurfaceID actual;);
  OBSERVATION_CASE(sequenceNotIncreasing, SurfaceID surfaceID; std::uint64_t highestAccepted = 0;
                   std::uint64_t actual = 0;);
  OBSERVATION_CASE(sequenceExhausted, SurfaceID surfaceID; std::uint64_t highestAccepted = 0;);
  OBSERVATION_CASES(SurfaceCommandOrderError, surfaceMismatch, sequenceNotIncreasing, sequenceExhausted);
};

// Values: every operation gives an advanced copy and leaves the cursor itself as it is.
struct SurfaceCommandCursor {
  SurfaceID surfaceID;
  std::optional<SurfaceCommandID> lastAcceptedCommandID;

  // Sequence 0 when nothing was accepted yet, else one more than the last accepted; with the cursor
  // advanced to it. Fails once the last accepted sequence is the largest there is.
  std::expected<std::pair<SurfaceCommandID, SurfaceCommandCursor>, SurfaceCommandOrderError> nextCommandID() const;
  // The cursor having accepted `commandID`: one of this surface, with a sequence above the last accepted.
  std::expected<SurfaceCommandCursor, SurfaceCommandOrderError> acceptCommandID(const SurfaceCommandID& commandID) const;

  friend bool operator==(const SurfaceCommandCursor&, const SurfaceCommandCursor&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::SurfaceCommandID> {
  std::size_t operator()(const wayfern::SurfaceCommandID& id) const noexcept {
    return foundation::combinedHash(id.surfaceID, id.sequence);
  }
};
