#pragma once
// The names callers of the agent runtime bus pass around without calling it: its deadlines, the
// results of its commands and channel openings, its work-availability stream and the account service
// it is composed with, and the bus as one of its interfaces. Code that only holds the bus or these
// values includes this header, not the bus's own.
#include <expected>
#include <memory>
#include <variant>

#include "app/shared_values/account/corvane_account_composition_failure.hpp"
#include "app/shared_values/account/corvane_account_servicing.hpp"
#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_work_availability.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

class AgentRuntimeBus;
class AgentRuntimeDeliveryChannel;

// Every deadline of the bus is a point on the continuous clock.
using AgentRuntimeBusDeadline = foundation::ContinuousClock::time_point;
using AgentRuntimeCommandResult = std::expected<VadedJSONValue, AgentRuntimeBusFailure>;
using AgentRuntimeChannelResult = std::expected<std::shared_ptr<AgentRuntimeDeliveryChannel>, AgentRuntimeBusFailure>;
using AgentRuntimeWorkAvailabilityStream = foundation::BoundedStream<AgentRuntimeWorkAvailability>;
// The account service, or why the application has none.
using AgentRuntimeCorvaneAccounts =
    std::variant<std::shared_ptr<CorvaneAccountServicing>, CorvaneAccountCompositionFailure>;

// The composed bus as one of the interfaces it implements (agent_runtime_bus_channels.hpp and its kin),
// for a caller that holds the bus without seeing it; null stays null. Defined for those interfaces only.
template <class Interface>
std::shared_ptr<Interface> busInterfaceOf(std::shared_ptr<AgentRuntimeBus> bus);

}  // namespace wayfern
