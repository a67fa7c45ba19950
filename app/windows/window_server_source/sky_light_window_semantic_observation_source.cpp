#include "app/windows/window_server_source/sky_light_window_semantic_observation_source.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

std::expected<std::shared_ptr<SkyLightWindowSemanticObservationSource>, SkyLightSemanticObservationConfigurationError>
SkyLightWindowSemanticObservationSource::make(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                              foundation::BlockingExecutor& blocking,
                                              std::shared_ptr<platform::WindowSpaceOperations> operations,
                                              foundation::Clock::Duration interval) {
  if (interval <= foundation::Clock::Duration::zero()) {
    return std::unexpected(SkyLightSemanticObservationConfigurationError::nonPositiveInterval{interval});
  }
  return std::shared_ptr<SkyLightWindowSemanticObservationSource>(
      new SkyLightWindowSemanticObservationSource(std::move(mainExecutor), clock, blocking, std::move(operations),
                                                  interval));
}

SkyLightWindowSemanticObservationSource::SkyLightWindowSemanticObservationSource(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, foundation::BlockingExecutor& blocking,
    std::shared_ptr<platform::WindowSpaceOperations> operations, foundation::Clock::Duration interval)
    : executor_(std::move(mainExecutor)),
      clock_(clock),
      interval_(interval),
      sampler_(std::make_shared<SkyLightWindowSemanticSampler>(std::move(operations), blocking)) {}

SkyLightWindowSemanticObservationSource::~SkyLightWindowSemanticObservationSource() {
  tick_.reset();
  // Every stream ends here: a consumer waiting on one would otherwise wait for ever.
  for (auto& [id, sampling] : streams_) {
    if (auto stream = sampling.stream.lock()) stream->finish();
  }
}

boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
SkyLightWindowSemanticObservationSource::observe(WindowIdentity identity) {
  // The sampler may outlive this call's source: it keeps itself.
  auto sampler = sampler_;
  const auto first = co_await sampler->takeSample(identity);
  SkyLightWindowSemanticProjector projector;
  auto batch = WindowObservationBatch::make(projector.project(first));
  if (!batch) co_return std::unexpected(WindowObservationSourceError::batchCreation{batch.error()});

  const auto id = foundation::Uuid::random();
  auto release = [weak = weak_from_this(), executor = executor_, id](EventStream* stream) {
    delete stream;
    boost::asio::post(executor, [weak, id] {
      if (auto source = weak.lock()) source->releaseStream(id);
    });
  };
  ObservationStream<WindowObservationEvent> stream(new EventStream(foundation::StreamBuffering::all()),
                                                   std::move(release));
  stream->yield(WindowObservationEvent::observed{std::move(*batch)});
  const bool firstStream = streams_.empty();
  streams_.emplace(id, Sampling{identity, stream, std::move(projector)});
  if (firstStream) tick_.emplace(executor_, runSampling(weak_from_this(), interval_, clock_, sampler_));
  co_return stream;
}

void SkyLightWindowSemanticObservationSource::releaseStream(const foundation::Uuid& id) {
  streams_.erase(id);
  if (streams_.empty()) tick_.reset();  // cancels the sampling tick
}

std::vector<std::pair<foundation::Uuid, WindowIdentity>> SkyLightWindowSemanticObservationSource::sampledWindows() const {
  std::vector<std::pair<foundation::Uuid, WindowIdentity>> windows;
  windows.reserve(streams_.size());
  for (const auto& [id, sampling] : streams_) windows.emplace_back(id, sampling.identity);
  return windows;
}

void SkyLightWindowSemanticObservationSource::deliverSamples(
    const std::vector<std::pair<foundation::Uuid, WindowIdentity>>& windows,
    const std::vector<SkyLightWindowSemanticSample>& samples) {
  for (std::size_t index = 0; index < windows.size() && index < samples.size(); ++index) {
    // A sample of a stream that went while it was taken is dropped.
    const auto found = streams_.find(windows[index].first);
    if (found == streams_.end()) continue;
    auto observations = found->second.projector.project(samples[index]);
    auto stream = found->second.stream.lock();
    if (!stream) continue;
    if (auto batch = WindowObservationBatch::make(std::move(observations))) {
      stream->yield(WindowObservationEvent::observed{std::move(*batch)});
    }
  }
}

void SkyLightWindowSemanticObservationSource::failAllStreams() {
  auto failed = std::exchange(streams_, {});
  for (auto& [id, sampling] : failed) {
    if (auto stream = sampling.stream.lock()) {
      stream->yield(WindowObservationEvent::sourceFailed{
          WindowObservationSourceError::displaySystem{DisplaySystemObservationFailure::clockFailure}});
      stream->finish();
    }
  }
}

boost::asio::awaitable<void> SkyLightWindowSemanticObservationSource::runSampling(
    std::weak_ptr<SkyLightWindowSemanticObservationSource> weak, foundation::Clock::Duration interval,
    foundation::Clock& clock, std::shared_ptr<SkyLightWindowSemanticSampler> sampler) {
  const auto cancelled = [] -> boost::asio::awaitable<bool> {
    co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
  };
  auto deadline = clock.now() + interval;
  for (;;) {
    if (co_await cancelled()) co_return;
    try {
      co_await clock.sleepUntil(deadline);
    } catch (const boost::system::system_error& error) {
      if (error.code() == boost::asio::error::operation_aborted) co_return;
      if (auto source = weak.lock()) source->failAllStreams();
      co_return;
    }
    if (co_await cancelled()) co_return;
    std::vector<std::pair<foundation::Uuid, WindowIdentity>> windows;
    if (auto source = weak.lock()) {
      windows = source->sampledWindows();
    } else {
      co_return;
    }
    std::vector<WindowIdentity> identities;
    identities.reserve(windows.size());
    for (const auto& [id, identity] : windows) identities.push_back(identity);
    auto sampling = sampler->takeSamples(std::move(identities));
    const auto samples = co_await std::move(sampling);
    const auto next = deadline + interval;
    const auto now = clock.now();
    deadline = next > now ? next : now + interval;
    // Samples that were under way when the tick was cancelled are dropped.
    if (co_await cancelled()) co_return;
    if (auto source = weak.lock()) {
      source->deliverSamples(windows, samples);
    } else {
      co_return;
    }
  }
}

}  // namespace wayfern
