#pragma once
// The source window a turn start receives from its caller: not given at all, given without a window
// (the conversation has none), or given with the window the user was working in. Only a given
// argument adds the context to the turn; one without a window says so explicitly.
#include <optional>
#include <utility>

#include "app/shared_values/agent_turn_source_window.hpp"

namespace wayfern {

class AgentRuntimeSourceWindowArgument {
 public:
  static AgentRuntimeSourceWindowArgument notGiven() { return AgentRuntimeSourceWindowArgument(false, std::nullopt); }
  static AgentRuntimeSourceWindowArgument withoutWindow() {
    return AgentRuntimeSourceWindowArgument(true, std::nullopt);
  }
  static AgentRuntimeSourceWindowArgument window(AgentTurnSourceWindow value) {
    return AgentRuntimeSourceWindowArgument(true, std::move(value));
  }

  bool isGiven() const { return given_; }
  // The window when one was given, else nothing.
  const std::optional<AgentTurnSourceWindow>& sourceWindow() const { return window_; }

  friend bool operator==(const AgentRuntimeSourceWindowArgument&, const AgentRuntimeSourceWindowArgument&) = default;

 private:
  AgentRuntimeSourceWindowArgument(bool given, std::optional<AgentTurnSourceWindow> window)
      : given_(given), window_(std::move(window)) {}
  bool given_;
  std::optional<AgentTurnSourceWindow> window_;
};

}  // namespace wayfern
