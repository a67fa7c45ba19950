#pragma once
// The scope that produced a computer-use call: one turn of an agent runtime thread, or the debug
// console. Per-call state of the computer tools (element aliases among it) is keyed by it.
#include <cstddef>
#include <functional>
#include <optional>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

class ComputerToolCallScope {
 public:
  struct Runtime {
    AgentRuntimeGeneration generation;
    ThreadID threadID;
    AgentTurnID turnID;
    friend bool operator==(const Runtime&, const Runtime&) = default;
  };

  static ComputerToolCallScope runtime(AgentRuntimeGeneration generation, ThreadID threadID, AgentTurnID turnID);
  static ComputerToolCallScope debug();

  const std::optional<Runtime>& runtimeTurn() const& { return runtime_; }
  // The turn of a temporary scope ends with the statement, and a reference to it with it: name the scope.
  const std::optional<Runtime>& runtimeTurn() const&& = delete;
  bool isDebug() const { return !runtime_.has_value(); }

  // Two debug scopes share; runtime scopes share when generation and thread agree, whatever their turns.
  bool sharesThread(const ComputerToolCallScope& other) const;

  friend bool operator==(const ComputerToolCallScope&, const ComputerToolCallScope&) = default;

 private:
  explicit ComputerToolCallScope(std::optional<Runtime> runtime) : runtime_(std::move(runtime)) {}
  std::optional<Runtime> runtime_;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ComputerToolCallScope> {
  std::size_t operator()(const wayfern::ComputerToolCallScope& scope) const noexcept;
};
