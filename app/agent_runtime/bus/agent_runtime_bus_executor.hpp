#pragma once
// The bus's own executor, for callers that run their calls on it.
#include <boost/asio/any_io_executor.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"

namespace wayfern {

// The executor under the bus's strand: a copy of the strand itself would keep a piece of the io_context.
boost::asio::any_io_executor busExecutorOf(const AgentRuntimeBus& bus);

}  // namespace wayfern
