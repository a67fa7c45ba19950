#include "app/agent_tools/companion_successor/companion_successor_dynamic_tool_dispatcher.hpp"

#include <limits>

#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"
#include "app/agent_tools/tool_answers/dynamic_tool_json_response.hpp"

namespace wayfern {
namespace {

VadedJSONValue attachmentFailureObject(const CompanionSuccessorAttachmentExecutionFailure& failure) {
  if (const auto* application = std::get_if<CompanionAgentSuccessorActivationFailure>(&failure.value)) {
    return application->code();
  }
  return VadedJSONObject{{"error", "companionAttachmentUnavailable"}};
}

}  // namespace

std::optional<std::uint32_t> companionSuccessorWindowID(const VadedJSONValue& arguments) {
  const auto* object = arguments.ifObject();
  if (!object || object->size() != 1) return std::nullopt;
  const auto* windowID = object->begin()->first == "windowId" ? object->begin()->second.ifInteger() : nullptr;
  if (!windowID || *windowID < 1 || *windowID > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*windowID);
}

CompanionSuccessorDynamicToolDispatcher::CompanionSuccessorDynamicToolDispatcher(
    std::shared_ptr<CompanionSuccessorAttachmentExecuting> executor)
    : executor_(std::move(executor)) {}

std::vector<VadedJSONValue> CompanionSuccessorDynamicToolDispatcher::toolSpecification() {
  return {companionSuccessorToolDescription()};
}

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> CompanionSuccessorDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  if (call.toolNamespace || call.tool != kCompanionSuccessorTool) {
    co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
  }
  const auto windowID = companionSuccessorWindowID(call.arguments);
  auto callID = AgentDynamicToolCallID::make(call.identity.callID);
  if (!windowID || !callID) co_return dynamicToolJSONOutcome(VadedJSONObject{{"error", "invalidArguments"}}, false);
  // Built before the await: g++ 12 destroys a braced temporary inside a co_await expression twice.
  CompanionSuccessorAttachmentRequest request{.scope = {.runtimeGeneration = call.identity.runtimeGeneration,
                                                        .threadID = call.identity.threadID,
                                                        .turnID = call.identity.turnID},
                                              .windowID = *windowID,
                                              .dynamicToolCallID = std::move(*callID)};
  auto outcome = co_await executor_->execute(std::move(request));
  if (!outcome) co_return dynamicToolJSONOutcome(attachmentFailureObject(outcome.error()), false);
  co_return dynamicToolJSONOutcome(VadedJSONObject{{"status", "companionOpened"}, {"windowId", outcome->windowID}}, true);
}

}  // namespace wayfern
