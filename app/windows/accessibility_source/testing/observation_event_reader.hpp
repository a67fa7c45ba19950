#pragma once
// Reads a source's observation stream in a task of its own and keeps every event, so a test polls its
// io_context and looks at what arrived; `ended` once the stream is finished.
#include <string>
#include <vector>

#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"

namespace wayfern::testing {

class ObservationEventReader : public ObservationStreamReader<WindowObservationEvent> {
 public:
  using ObservationStreamReader::ObservationStreamReader;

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
};

}  // namespace wayfern::testing
