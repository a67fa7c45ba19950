#pragma once
// The stream a source hands its one consumer. The source keeps a weak reference and stops producing
// once the consumer has let the stream go; it finishes the stream when it can observe no more.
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

}  // namespace wayfern
