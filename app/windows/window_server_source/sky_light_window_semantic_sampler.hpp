#pragma once
// SkyLightWindowSemanticSampler: one reading of whether a window is on a full-screen space and whether
// that space is moving, taken on a serial thread of its own so that the space queries, which may wait
// for the window server, never run on the main thread or concurrently. The window's space membership
// is read before and after the two space queries, so a sample never mixes facts of two spaces.
// SkyLightWindowSemanticProjector reports a fact only when its reading changed.
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_model/window_source_unavailability_reason.hpp"
#include "app/windows/window_server_source/sky_light_operation_bridge.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

template <class Value>
struct SkyLightSemanticReading {
  std::variant<Value, WindowSystemSemanticSnapshotFailure> value;
  friend bool operator==(const SkyLightSemanticReading&, const SkyLightSemanticReading&) = default;
};

struct SkyLightWindowSemanticSample {
  WindowIdentity identity;
  SkyLightSemanticReading<WindowFullscreen> fullscreen;
  SkyLightSemanticReading<DesktopSpacePhase> spacePhase;
  WindowEvidence evidence;
};

class SkyLightWindowSemanticSampler {
 public:
  explicit SkyLightWindowSemanticSampler(std::shared_ptr<platform::WindowSpaceOperations> operations);

  // On the sampler's thread; evidence stamped when the sample starts.
  boost::asio::awaitable<SkyLightWindowSemanticSample> takeSample(WindowIdentity identity);

  // The sample from the window's first space reading (`spaces`), with the two space queries and the
  // second membership read.
  static SkyLightWindowSemanticSample sample(const SkyLightOperationBridge& bridge, WindowIdentity identity,
                                             std::span<const std::uint64_t> spaces, WindowEvidence evidence);

 private:
  static SkyLightWindowSemanticSample sampleNow(const SkyLightOperationBridge& bridge, WindowIdentity identity);

  std::shared_ptr<const SkyLightOperationBridge> bridge_;
  // One thread: the bridge is never called concurrently.
  foundation::BlockingExecutor thread_{1};
};

class SkyLightWindowSemanticProjector {
 public:
  // Full screen first; empty when neither reading changed.
  std::vector<WindowObservation> project(const SkyLightWindowSemanticSample& sample);

 private:
  std::optional<SkyLightSemanticReading<WindowFullscreen>> fullscreen_;
  std::optional<SkyLightSemanticReading<DesktopSpacePhase>> spacePhase_;
};

}  // namespace wayfern
