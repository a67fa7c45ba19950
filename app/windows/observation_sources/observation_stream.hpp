#pragma once
// The stream a source hands its one consumer. The source keeps a weak reference and stops producing
// once the consumer has let the stream go; it finishes the stream when it can observe no more.
#include <functional>
#include <memory>

#include "foundation/concurrency/bounded_stream.hpp"

namespace wayfern {

template <class Event>
using ObservationStream = std::shared_ptr<foundation::BoundedStream<Event>>;

template <class Event>
ObservationStream<Event> makeObservationStream(
    foundation::StreamBuffering buffering = foundation::StreamBuffering::all()) {
  return std::make_shared<foundation::BoundedStream<Event>>(buffering);
}

// A stream that tells its source when everyone has let it go (the consumer stopped, its task was
// cancelled, or the stream was dropped unread): `onReleased` runs once, on the thread that dropped the last
// reference, so it should only hand work to the source's own executor. The source holds it weakly.
template <class Event>
ObservationStream<Event> makeObservationStream(foundation::StreamBuffering buffering,
                                               std::function<void()> onReleased) {
  return ObservationStream<Event>(new foundation::BoundedStream<Event>(buffering),
                                  [onReleased = std::move(onReleased)](foundation::BoundedStream<Event>* stream) {
                                    delete stream;
                                    onReleased();
                                  });
}

}  // namespace wayfern
