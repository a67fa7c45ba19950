#pragma once
// AgentRuntimeLaunchStateObservation: held by whoever observes the application model's launch state for
// less than the model's life (a settings page, say). Destroying it, on any thread, ends the observation
// it was given to: the model drops that observer on its strand.
#include <memory>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

class AgentRuntimeLaunchStateObservation {
 public:
  AgentRuntimeLaunchStateObservation() = default;
  AgentRuntimeLaunchStateObservation(const AgentRuntimeLaunchStateObservation&) = delete;
  AgentRuntimeLaunchStateObservation& operator=(const AgentRuntimeLaunchStateObservation&) = delete;
  ~AgentRuntimeLaunchStateObservation() { end_->resume(true); }

  // What the observing task waits on; resumed when this goes.
  const std::shared_ptr<foundation::OneShot<bool>>& end() const { return end_; }

 private:
  const std::shared_ptr<foundation::OneShot<bool>> end_ = std::make_shared<foundation::OneShot<bool>>();
};

}  // namespace wayfern
