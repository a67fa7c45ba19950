#include "app/shared_values/surface_command.hpp"

#include <limits>

#include "foundation/json/json_record.hpp"

namespace wayfern {

FOUNDATION_JSON_RECORD_OUT_OF_LINE(SurfaceID, rawValue)

std::expected<std::pair<SurfaceCommandID, SurfaceCommandCursor>, SurfaceCommandOrderError>
SurfaceCommandCursor::nextCommandID() const {
  std::uint64_t sequence = 0;
  if (lastAcceptedCommandID) {
    const std::uint64_t highest = lastAcceptedCommandID->sequence;
    if (highest == std::numeric_limits<std::uint64_t>::max()) {
      return std::unexpected(SurfaceCommandOrderError::sequenceExhausted{surfaceID, highest});
    }
    sequence = highest + 1;
  }
  const SurfaceCommandID next{surfaceID, sequence};
  return std::pair{next, SurfaceCommandCursor{surfaceID, next}};
}

std::expected<SurfaceCommandCursor, SurfaceCommandOrderError> SurfaceCommandCursor::acceptCommandID(
    const SurfaceCommandID& commandID) const {
  if (commandID.surfaceID != surfaceID) {
    return std::unexpected(SurfaceCommandOrderError::surfaceMismatch{surfaceID, commandID.surfaceID});
  }
  if (lastAcceptedCommandID && commandID.sequence <= lastAcceptedCommandID->sequence) {
    return std::unexpected(SurfaceCommandOrderError::sequenceNotIncreasing{surfaceID, lastAcceptedCommandID->sequence,
                                                                           commandID.sequence});
  }
  return SurfaceCommandCursor{surfaceID, commandID};
}

}  // namespace wayfern
