#include "app/runtime_service/agent_runtime_service.hpp"

#include <utility>

namespace wayfern {

AgentRuntimeService::AgentRuntimeService() = default;
AgentRuntimeService::AgentRuntimeService(std::shared_ptr<AgentRuntimeBus> bus) : value(std::move(bus)) {}
AgentRuntimeService::AgentRuntimeService(AgentRuntimeCompositionFailure failure) : value(std::move(failure)) {}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(AgentRuntimeService, Value);

std::shared_ptr<AgentRuntimeBus> AgentRuntimeService::bus() const {
  if (const auto* bus = std::get_if<std::shared_ptr<AgentRuntimeBus>>(&value)) return *bus;
  return nullptr;
}

AgentRuntimeServiceReference::AgentRuntimeServiceReference(const AgentRuntimeService& service)
    : bus_(service.bus()) {
  if (const auto* failure = service.failure()) failure_ = *failure;
}

AgentRuntimeService AgentRuntimeServiceReference::lock() const {
  if (failure_) return *failure_;
  return AgentRuntimeService(bus_.lock());
}

}  // namespace wayfern
