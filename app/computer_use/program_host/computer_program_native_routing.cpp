#include "app/computer_use/program_host/computer_program_native_routing.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern {

ComputerProgramNativeReply ComputerProgramNativeReply::failure(std::string code) {
  ComputerProgramNativeReply reply;
  reply.value = foundation::JsonObject{{"error", std::move(code)}, {"decisionRequired", true}};
  return reply;
}

std::string ComputerProgramNativeRouting::renderText(const foundation::Json& value) const {
  return compactJSONText(value);
}

std::optional<std::string> ComputerProgramNativeRouting::changeSummary(const foundation::Json&, const foundation::Json&,
                                                                      std::uint32_t) const {
  return std::nullopt;
}

boost::asio::awaitable<void> ComputerProgramNativeRouting::releaseTurn(ComputerToolCallScope) { co_return; }

boost::asio::awaitable<void> ComputerProgramNativeRouting::releaseAll() { co_return; }

boost::asio::awaitable<void> ComputerProgramNativeRouting::stopThread(AgentRuntimeGeneration, ThreadID) { co_return; }

boost::asio::awaitable<void> ComputerProgramNativeRouting::stopCancelledCall(ComputerToolCallScope) { co_return; }

boost::asio::awaitable<void> ComputerProgramNativeRouting::releaseThread(AgentRuntimeGeneration, ThreadID) { co_return; }

boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>> ComputerProgramNativeRouting::endProgram(foundation::Uuid) {
  co_return std::vector<ComputerScrollWindowRoutingFailure>{};
}

boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>>
UnavailableComputerProgramNativeRouter::route(ComputerProgramNativeRequest, ComputerProgramExecutionContext) {
  co_return std::unexpected(ComputerProgramNativeRoutingFailure::unavailable);
}

std::string compactJSONText(const foundation::Json& value) {
  // Only a non-finite number fails, and JSON parsed from the worker or built here holds none.
  return foundation::writeJson(value).value_or("null");
}

}  // namespace wayfern
