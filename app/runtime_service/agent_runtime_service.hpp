#pragma once
// The composed agent runtime as its users hold it: the bus, not started yet, or why there is none for
// this run. The composition makes it; the settings handles, the conversation and the shell hold it.
#include <memory>
#include <optional>
#include <variant>

#include "app/runtime_service/agent_runtime_composition_failure.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class AgentRuntimeBus;

// The composed runtime: the bus, not started yet, or why there is none for this run.
struct AgentRuntimeService {
  using Value = std::variant<std::shared_ptr<AgentRuntimeBus>, AgentRuntimeCompositionFailure>;
  Value value;

  // Not explicit: `return {bus};` builds one, as it did when this was a plain aggregate.
  AgentRuntimeService();  // no bus
  AgentRuntimeService(std::shared_ptr<AgentRuntimeBus> bus);
  AgentRuntimeService(AgentRuntimeCompositionFailure failure);
  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(AgentRuntimeService, Value);

  // The bus, or nothing when the runtime is unavailable.
  std::shared_ptr<AgentRuntimeBus> bus() const;
  const AgentRuntimeCompositionFailure* failure() const { return std::get_if<AgentRuntimeCompositionFailure>(&value); }
};

// A hold on the composed runtime that does not keep its bus alive. The composition owns the bus and
// ends it on its own io_context; what can outlive the composition (a web item on the GLib main
// context) holds this instead, and sees a bus that has gone as no bus at all.
class AgentRuntimeServiceReference {
 public:
  AgentRuntimeServiceReference() = default;
  explicit AgentRuntimeServiceReference(const AgentRuntimeService& service);
  // The service while its bus lives, the composition's failure when there was none, else no bus.
  AgentRuntimeService lock() const;

 private:
  std::weak_ptr<AgentRuntimeBus> bus_;
  std::optional<AgentRuntimeCompositionFailure> failure_;
};

}  // namespace wayfern
