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
  // Every stream ends here: a consumer waiting on one would otherwise wait for ever.
  for (auto& [id, sampling] : streams_) {
    sampling.task.cancel();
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
      if (auto source = weak.lock()) source->streams_.erase(id);  // cancels its sampling task
    });
  };
  ObservationStream<WindowObservationEvent> stream(new EventStream(foundation::StreamBuffering::all()),
                                                   std::move(release));
  stream->yield(WindowObservationEvent::observed{std::move(*batch)});
  streams_.emplace(id, Sampling{stream, foundation::OwnedTask<void>(executor_, runSampling(identity, interval_, clock_,
                                                                                           sampler, std::move(projector),
                                                                                           stream))});
  co_return stream;
}

boost::asio::awaitable<void> SkyLightWindowSemanticObservationSource::runSampling(
    WindowIdentity identity, foundation::Clock::Duration interval, foundation::Clock& clock,
    std::shared_ptr<SkyLightWindowSemanticSampler> sampler, SkyLightWindowSemanticProjector projector,
    std::weak_ptr<EventStream> weakStream) {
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
      if (auto stream = weakStream.lock()) {
        stream->yield(WindowObservationEvent::sourceFailed{
            WindowObservationSourceError::displaySystem{DisplaySystemObservationFailure::clockFailure}});
        stream->finish();
      }
      co_return;
    }
    if (co_await cancelled()) co_return;
    const auto sample = co_await sampler->takeSample(identity);
    auto observations = projector.project(sample);
    const auto next = deadline + interval;
    const auto now = clock.now();
    deadline = next > now ? next : now + interval;
    // A sample that was under way when the stream went is dropped.
    if (co_await cancelled()) co_return;
    auto stream = weakStream.lock();
    if (!stream) co_return;
    if (auto batch = WindowObservationBatch::make(std::move(observations))) {
      stream->yield(WindowObservationEvent::observed{std::move(*batch)});
    }
  }
}

}  // namespace wayfern
