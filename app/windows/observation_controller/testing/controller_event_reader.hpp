#pragma once
// Reads a controller's event stream in a task of its own and keeps every event, so a test polls its
// io_context and looks at what arrived; `ended` once the stream says so.
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern::testing {

class ControllerEventReader {
 public:
  ControllerEventReader(const boost::asio::any_io_executor& executor, WindowObservationEventStream stream)
      : stream_(std::move(stream)), task_(executor, read()) {}

  const std::vector<WindowObservationControllerEvent>& events() const { return events_; }
  bool ended() const { return ended_; }
  // Cancels the reading, as a consumer that stops iterating does.
  void cancel() { task_.cancel(); }

  template <class Case>
  std::vector<Case> eventsOf() const {
    std::vector<Case> found;
    for (const auto& event : events_) {
      if (const auto* match = std::get_if<Case>(&event.value)) found.push_back(*match);
    }
    return found;
  }

 private:
  boost::asio::awaitable<void> read() {
    while (auto event = co_await stream_.next()) events_.push_back(std::move(*event));
    ended_ = true;
  }

  WindowObservationEventStream stream_;
  std::vector<WindowObservationControllerEvent> events_;
  bool ended_ = false;
  foundation::OwnedTask<void> task_;
};

// The case name of each event, in order: "snapshot", "applicationActivated", ...
inline std::vector<std::string> eventNames(const std::vector<WindowObservationControllerEvent>& events) {
  static constexpr const char* kNames[] = {"snapshot",       "targetGeometryInteraction", "applicationActivated",
                                           "targetClosed",   "processTerminated",         "supplementarySourceFailed",
                                           "supplementaryRecoveryExhausted", "failed"};
  std::vector<std::string> names;
  for (const auto& event : events) names.emplace_back(kNames[event.value.index()]);
  return names;
}

}  // namespace wayfern::testing
