#pragma once
// WindowSpaceOperations: which desktop spaces a window is on, and what each space is. Each call is
// guarded (see GuardedResult); the callers turn the statuses into their own failures.
#include <cstdint>
#include <vector>

#include "platform/desktop/guarded_result.hpp"

namespace platform {

// Space types: an ordinary desktop, and a space of one full-screen window. Other values are possible
// and mean "not recognised"; a negative one is a failed reading.
inline constexpr std::int32_t kWindowedSpaceType = 0;
inline constexpr std::int32_t kFullscreenSpaceType = 4;

// A space's current transform; anything but the identity means the space is moving (a transition).
struct SpaceTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static constexpr SpaceTransform identity() { return SpaceTransform{}; }
  friend bool operator==(const SpaceTransform&, const SpaceTransform&) = default;
};

class WindowSpaceOperations {
 public:
  virtual ~WindowSpaceOperations() = default;
  // The ids of the spaces the window is on, as given (the callers reject a zero id).
  virtual GuardedResult<std::vector<std::uint64_t>> copySpaces(std::uint32_t windowID) = 0;
  virtual GuardedResult<std::int32_t> spaceType(std::uint64_t spaceID) = 0;
  virtual GuardedResult<SpaceTransform> spaceTransform(std::uint64_t spaceID) = 0;
};

}  // namespace platform
