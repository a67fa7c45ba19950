#include "app/computer_use/program_native/computer_program_executor_services.hpp"

#include "app/computer_use/native_service/computer_inspect_aliases.hpp"
#include "app/computer_use/window_resolution/target_window_record.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> ComputerProgramExecutorServices::perform(ComputerProgramServiceOperation,
                                                                                               VadedJSONValue,
                                                                                               ComputerToolCallScope) {
  co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramExecutorServices::observeAccessibility(
    VadedJSONValue arguments, ComputerToolCallScope scope, std::optional<foundation::Clock::TimePoint> deadline) {
  const auto request = ComputerInspectRequest::decode(arguments);
  if (!request) co_return ComputerProgramNativeResult::failureWithValue(request.error().jsonValue());
  if (auto search = request->searchRequest()) {
    auto searching = parts_.search.search(std::move(*search), deadline);
    const auto found = co_await std::move(searching);
    if (!found) co_return ComputerProgramNativeResult::failureWithValue(found.error().jsonValue());
    const auto aliases = parts_.aliases.assign(found->referenceDescriptors, scope, request->windowID);
    if (!aliases) co_return ComputerProgramNativeResult::failureWithValue(aliases.error().jsonValue());
    ComputerProgramNativeResult result;
    result.value = found->applyingAliases(*aliases).jsonValue();
    result.success = true;
    co_return result;
  }
  auto reading = parts_.blocking.run([parts = parts_, windowID = request->windowID, root = request->rootElementID]()
                                         -> InspectResult<ComputerInspectResult> {
    const auto target = readTargetWindow(parts.windows, windowID);
    if (!target) return std::unexpected(target.error());
    return parts.inspect.inspect({windowID, target->processID}, root, {parts.client, parts.clock, {}, std::nullopt});
  });
  const auto inspected = co_await std::move(reading);
  if (!inspected) co_return ComputerProgramNativeResult::failureWithValue(inspected.error().jsonValue());
  const auto aliased = aliasedInspectResult(*inspected, parts_.aliases, scope);
  if (!aliased) co_return ComputerProgramNativeResult::failureWithValue(aliased.error().jsonValue());
  ComputerProgramNativeResult result;
  result.value = aliased->jsonValue();
  result.success = true;
  result.fullAXWindowID = request->windowID;
  co_return result;
}

}  // namespace wayfern
