#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"

#include <string>

namespace wayfern {

ComputerToolCallScope ComputerToolCallScope::runtime(AgentRuntimeGeneration generation, ThreadID threadID, AgentTurnID turnID) {
  return ComputerToolCallScope(Runtime{std::move(generation), std::move(threadID), std::move(turnID)});
}

ComputerToolCallScope ComputerToolCallScope::debug() { return ComputerToolCallScope(std::nullopt); }

bool ComputerToolCallScope::sharesThread(const ComputerToolCallScope& other) const {
  if (!runtime_ || !other.runtime_) return !runtime_ && !other.runtime_;
  return runtime_->generation == other.runtime_->generation && runtime_->threadID == other.runtime_->threadID;
}

}  // namespace wayfern

std::size_t std::hash<wayfern::ComputerToolCallScope>::operator()(const wayfern::ComputerToolCallScope& scope) const noexcept {
  // The case first (0 runtime, 1 debug), then the runtime's generation, thread and turn.
  const auto& turn = scope.runtimeTurn();
  std::size_t seed = turn ? 0 : 1;
  const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  if (turn) {
    combine(std::hash<wayfern::AgentRuntimeGeneration>{}(turn->generation));
    combine(std::hash<std::string>{}(turn->threadID.rawValue()));
    combine(std::hash<std::string>{}(turn->turnID.rawValue()));
  }
  return seed;
}
