#pragma once
// SkyLightWindowSemanticObservationSource: whether a window is on a full-screen space and whether its
// space is moving, sampled every interval on absolute deadlines of the monotonic clock and reported
// on change; the samples are taken on the blocking executor, one at a time. Sampling failures are facts (`unavailable`), reported again only when they change; only a
// clock that fails ends the streams with `sourceFailed`. Each stream has its own projector; one
// sampling tick serves every stream, taking all their windows' samples in one hand-off to the blocking
// executor (one timer and one hand-off per interval, however many windows are observed). The tick
// runs while there are streams: the first stream's first periodic sample comes one interval after it
// was observed, a later stream's at the next tick. A stream ends when its consumer lets it go, or
// when the source goes away (its teardown ends every stream). Confined to the main executor. Made
// through `make`.
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/window_server_source/sky_light_window_semantic_sampler.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct SkyLightSemanticObservationConfigurationError {
  OBSERVATION_CASE(nonPositiveInterval, foundation::Clock::Duration interval{};);
  OBSERVATION_CASES(SkyLightSemanticObservationConfigurationError, nonPositiveInterval);
};

class SkyLightWindowSemanticObservationSource final
    : public WindowObservationSource,
      public std::enable_shared_from_this<SkyLightWindowSemanticObservationSource> {
 public:
  // Without space operations every sample reads `capabilityUnavailable`. Samples are taken on `blocking`.
  static std::expected<std::shared_ptr<SkyLightWindowSemanticObservationSource>,
                       SkyLightSemanticObservationConfigurationError>
  make(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, foundation::BlockingExecutor& blocking,
       std::shared_ptr<platform::WindowSpaceOperations> operations, foundation::Clock::Duration interval);
  ~SkyLightWindowSemanticObservationSource() override;
  SkyLightWindowSemanticObservationSource(const SkyLightWindowSemanticObservationSource&) = delete;
  SkyLightWindowSemanticObservationSource& operator=(const SkyLightWindowSemanticObservationSource&) = delete;

  WindowEvidenceSource evidenceSource() const override { return WindowEvidenceSource::displaySystem; }
  // The stream's first event, already queued, reports both facts.
  boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
  observe(WindowIdentity identity) override;

  std::size_t streamCount() const { return streams_.size(); }

 private:
  using EventStream = foundation::BoundedStream<WindowObservationEvent>;
  struct Sampling {
    WindowIdentity identity;
    std::weak_ptr<EventStream> stream;
    SkyLightWindowSemanticProjector projector;
  };

  SkyLightWindowSemanticObservationSource(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                          foundation::BlockingExecutor& blocking,
                                          std::shared_ptr<platform::WindowSpaceOperations> operations,
                                          foundation::Clock::Duration interval);
  static boost::asio::awaitable<void> runSampling(std::weak_ptr<SkyLightWindowSemanticObservationSource> weak,
                                                  foundation::Clock::Duration interval, foundation::Clock& clock,
                                                  std::shared_ptr<SkyLightWindowSemanticSampler> sampler);
  // The windows of the streams now, in the order of their ids.
  std::vector<std::pair<foundation::Uuid, WindowIdentity>> sampledWindows() const;
  // Projects each sample into its stream, if that stream is still there.
  void deliverSamples(const std::vector<std::pair<foundation::Uuid, WindowIdentity>>& windows,
                      const std::vector<SkyLightWindowSemanticSample>& samples);
  // Ends every stream with `sourceFailed` (clockFailure).
  void failAllStreams();
  void releaseStream(const foundation::Uuid& id);

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  const foundation::Clock::Duration interval_;
  std::shared_ptr<SkyLightWindowSemanticSampler> sampler_;
  std::map<foundation::Uuid, Sampling> streams_;
  // Runs while there are streams.
  std::optional<foundation::OwnedTask<void>> tick_;
};

}  // namespace wayfern
