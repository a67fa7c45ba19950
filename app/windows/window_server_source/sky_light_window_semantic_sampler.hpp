#pragma once
// SkyLightWindowSemanticSampler: one reading of whether a window is on a full-screen space and whether
// that space is moving, taken on the blocking executor, one sample at a time, so that the space queries,
// which may wait for the window server, never run on the main thread or concurrently. The window's space membership
// is read before and after the two space queries, so a sample never mixes facts of two spaces.
// SkyLightWindowSemanticProjector reports a fact only when its reading changed.
#include <cstdint>
#include <memory>
#include <mutex>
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
  // The executor outlives the sampler's calls (see BlockingExecutor).
  SkyLightWindowSemanticSampler(std::shared_ptr<platform::WindowSpaceOperations> operations,
                                foundation::BlockingExecutor& blocking);

  // On the blocking executor; evidence stamped when the sample starts.
  boost::asio::awaitable<SkyLightWindowSemanticSample> takeSample(WindowIdentity identity);
  // One sample of each window, in order, in one hand-off to the blocking executor; each sample's
  // evidence is stamped when that sample starts.
  boost::asio::awaitable<std::vector<SkyLightWindowSemanticSample>> takeSamples(std::vector<WindowIdentity> identities);

  // The sample from the window's first space reading (`spaces`), with the two space queries and the
  // second membership read.
  static SkyLightWindowSemanticSample sample(const SkyLightOperationBridge& bridge, WindowIdentity identity,
                                             std::span<const std::uint64_t> spaces, WindowEvidence evidence);

 private:
  static SkyLightWindowSemanticSample sampleNow(const SkyLightOperationBridge& bridge, WindowIdentity identity);

  // Held by the calls under way too: a sample may end after the sampler.
  struct Serial {
    explicit Serial(std::shared_ptr<platform::WindowSpaceOperations> operations) : bridge(std::move(operations)) {}
    const SkyLightOperationBridge bridge;
    // Samples of several windows may be due at once: the bridge is never called concurrently.
    std::mutex oneAtATime;
  };

  std::shared_ptr<Serial> serial_;
  foundation::BlockingExecutor& blocking_;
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
