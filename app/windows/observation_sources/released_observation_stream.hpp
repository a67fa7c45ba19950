#pragma once
// The consumer's end of a source's stream: the same stream, and a call made once the consumer has let
// its end go, on whatever thread that happens (a source posts its clean-up from there to where its
// state lives). The source keeps the stream itself, so it can still finish it meanwhile.
#include <functional>
#include <memory>
#include <utility>

#include "app/windows/observation_sources/observation_stream.hpp"

namespace wayfern {

template <class Event>
ObservationStream<Event> consumerEndOf(ObservationStream<Event> stream, std::function<void()> onRelease) {
  struct ConsumerEnd {
    ConsumerEnd(ObservationStream<Event> kept, std::function<void()> released)
        : stream(std::move(kept)), onRelease(std::move(released)) {}
    ConsumerEnd(const ConsumerEnd&) = delete;
    ConsumerEnd& operator=(const ConsumerEnd&) = delete;
    ~ConsumerEnd() { onRelease(); }
    ObservationStream<Event> stream;
    std::function<void()> onRelease;
  };
  auto end = std::make_shared<ConsumerEnd>(std::move(stream), std::move(onRelease));
  auto* raw = end->stream.get();
  return ObservationStream<Event>(std::move(end), raw);
}

}  // namespace wayfern
