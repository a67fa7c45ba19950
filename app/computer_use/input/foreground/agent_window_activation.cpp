#include "app/computer_use/input/foreground/agent_window_activation.hpp"

namespace wayfern {

std::int32_t MacOSComputerAgentWindowActivation::activateWindow(std::uint32_t windowID) {
  // The desktop is asked without the lock held: a turn's end never waits for it.
  std::uint64_t turn = 0;
  std::optional<std::uint32_t> front;
  bool takenOver = false;
  {
    const std::lock_guard lock(mutex_);
    turn = turn_;
    front = agentFront_;
    takenOver = takenOver_;
  }
  // Giving the focus back to one of our windows takes nothing from the person.
  if (!isOwn(windowID)) {
    if (!takenOver && front) {
      const auto active = desktop_.activeWindow();
      takenOver = active && *active != *front && isOwn(*active);
      if (takenOver) {
        const std::lock_guard lock(mutex_);
        if (turn_ == turn) takenOver_ = true;
      }
    }
    if (takenOver) return kTakenOverByUserStatus;
  }
  const auto status = desktop_.activateWindow(windowID);
  if (status == 0) {
    const std::lock_guard lock(mutex_);
    if (turn_ == turn) agentFront_ = windowID;
  }
  return status;
}

void MacOSComputerAgentWindowActivation::inputGoesTo(std::uint32_t windowID) {
  const std::lock_guard lock(mutex_);
  agentFront_ = windowID;
}

void MacOSComputerAgentWindowActivation::endTurn() {
  const std::lock_guard lock(mutex_);
  ++turn_;
  agentFront_.reset();
  takenOver_ = false;
}

std::optional<std::int32_t> MacOSComputerAgentWindowActivation::ownerOf(std::uint32_t windowID) {
  const auto records = windows_.copyWindowRecords(windowID);
  if (!records || records->size() != 1) return std::nullopt;
  const auto owner = platform::exactIntegerWithin(records->front().find(platform::window_record_key::ownerPID), 1, INT32_MAX);
  if (!owner) return std::nullopt;
  return static_cast<std::int32_t>(*owner);
}

bool MacOSComputerAgentWindowActivation::isOwn(std::uint32_t windowID) { return ownerOf(windowID) == ownProcessID_; }

}  // namespace wayfern
