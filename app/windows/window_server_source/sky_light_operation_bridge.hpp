#pragma once
// SkyLightOperationBridge: which space a window is on, that space's type and its current transform,
// through the desktop's space operations. Every call is guarded, so a facility that is missing, has
// another shape or throws becomes a typed failure naming its capability; nothing here crashes or
// blocks past the backend's own deadline. No state; any thread (the semantic sampler calls it on its
// own serial context).
#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"
#include "platform/desktop/window_space_operations.hpp"

namespace wayfern {

template <class T>
using SemanticQueryResult = std::expected<T, WindowSystemSemanticSnapshotFailure>;

class SkyLightOperationBridge {
 public:
  // Without operations (the facility could not be had) every call fails `capabilityUnavailable`.
  explicit SkyLightOperationBridge(std::shared_ptr<platform::WindowSpaceOperations> operations)
      : operations_(std::move(operations)) {}

  // The window's space ids, each non-zero, in the order given; empty when it is on none.
  SemanticQueryResult<std::vector<std::uint64_t>> copySpaces(std::uint32_t windowID) const;
  SemanticQueryResult<platform::SpaceTransform> spaceTransform(std::uint64_t spaceID) const;
  SemanticQueryResult<WindowFullscreen> spaceType(std::uint64_t spaceID) const;

 private:
  std::shared_ptr<platform::WindowSpaceOperations> operations_;
};

}  // namespace wayfern
