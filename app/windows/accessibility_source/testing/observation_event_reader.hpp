#pragma once
// For the tests of the accessibility source: a source's observation stream read by the shared stream
// reader, looked at as the events in order, by case, and by case name.
#include <ranges>
#include <string>
#include <vector>

#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"

namespace wayfern::testing {

class ObservationEventReader {
 public:
  using StreamReader = ObservationStreamReader<WindowObservationEvent>;

  ObservationEventReader(const boost::asio::any_io_executor& executor, ObservationStream<WindowObservationEvent> stream)
      : reader_(executor, std::move(stream)) {}

  // The events so far, in order (a view of what the reader keeps).
  auto events() const { return reader_.arrivals() | std::views::transform(&StreamReader::Arrival::event); }
  bool ended() const { return reader_.ended(); }

  template <class Case>
  std::vector<Case> eventsOf() const {
    std::vector<Case> found;
    for (const auto& event : events()) {
      if (const auto* match = std::get_if<Case>(&event.value)) found.push_back(*match);
    }
    return found;
  }

  // The case names in order: "observed", "geometryInteraction", ...
  std::vector<std::string> names() const {
    static constexpr const char* kNames[] = {"observed", "geometryInteraction", "targetClosed", "processTerminated",
                                             "sourceFailed"};
    std::vector<std::string> found;
    for (const auto& event : events()) found.emplace_back(kNames[event.value.index()]);
    return found;
  }

 private:
  StreamReader reader_;
};

}  // namespace wayfern::testing
