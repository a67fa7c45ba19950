#include "app/computer_use/program_native/computer_program_executor_services.hpp"

#include "app/computer_use/native_service/computer_action_receipts.hpp"
#include "app/computer_use/program_native/computer_program_image_output.hpp"
#include "app/computer_use/request_model/computer_accessibility_request.hpp"
#include "app/computer_use/request_model/computer_view_image_request.hpp"

namespace wayfern {

boost::asio::awaitable<ComputerToolOutcome> ComputerProgramExecutorServices::perform(
    ComputerProgramServiceOperation operation, foundation::Json arguments, const ComputerProgramNativeCallContext& context) {
  using Operation = ComputerProgramServiceOperation;
  const auto& service = parts_.service;
  switch (operation) {
    case Operation::listApplications: {
      auto listing = service.listApplications(std::move(arguments));
      co_return co_await std::move(listing);
    }
    case Operation::listWindows: {
      auto listing = service.listWindows(std::move(arguments));
      co_return co_await std::move(listing);
    }
    case Operation::relatedWindows: {
      auto listing = service.listRelatedWindows(std::move(arguments));
      co_return co_await std::move(listing);
    }
    case Operation::read: {
      auto reading = service.readAccessibility(std::move(arguments), context.scope);
      co_return co_await std::move(reading);
    }
    case Operation::describeImages: {
      auto describing = service.describeImages(std::move(arguments), context.scope, context.visionService);
      co_return co_await std::move(describing);
    }
    case Operation::readRegion: {
      auto scanning = service.scanScroll(std::move(arguments), context.scope);
      co_return co_await std::move(scanning);
    }
  }
  co_return std::unexpected(ComputerToolDispatchFailure::unavailable);
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramExecutorServices::observeAccessibility(
    foundation::Json arguments, const ComputerProgramNativeCallContext& context, std::optional<foundation::Clock::TimePoint> deadline) {
  const auto request = ComputerInspectRequest::decode(arguments);
  if (!request) co_return ComputerProgramNativeResult::failureWithValue(request.error().jsonValue());
  if (auto search = request->searchRequest()) {
    auto searching = parts_.search.search(std::move(*search), deadline);
    const auto found = co_await std::move(searching);
    if (!found) co_return ComputerProgramNativeResult::failureWithValue(found.error().jsonValue());
    const auto aliases = parts_.service.elementIDAliasStore->assign(found->referenceDescriptors, context.scope, request->windowID);
    if (!aliases) co_return ComputerProgramNativeResult::failureWithValue(aliases.error().jsonValue());
    ComputerProgramNativeResult result;
    result.value = found->applyingAliases(*aliases).jsonValue();
    result.success = true;
    co_return result;
  }
  auto inspecting = parts_.service.inspectExecutor->inspect(request->windowID, request->rootElementID);
  const auto inspected = co_await std::move(inspecting);
  if (!inspected) co_return ComputerProgramNativeResult::failureWithValue(inspected.error().jsonValue());
  const auto aliased = parts_.service.aliasInspectResult(*inspected, context.scope);
  if (!aliased) co_return ComputerProgramNativeResult::failureWithValue(aliased.error().jsonValue());
  ComputerProgramNativeResult result;
  result.value = aliased->jsonValue();
  result.success = true;
  result.fullAXWindowID = request->windowID;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramExecutorServices::runAccessibilityBatch(
    foundation::Json arguments, const ComputerProgramNativeCallContext& context) {
  auto request = ComputerAccessibilityRequest::decode(arguments);
  if (!request) co_return ComputerProgramNativeResult::failureWithValue(request.error().jsonValue());
  // A revealed element is shown by the alias the program named it with.
  std::map<std::int64_t, std::string> publicIDs;
  for (std::size_t index = 0; index < request->actions.size(); ++index) {
    if (const auto* alias = std::get_if<ComputerAccessibilityActionTarget::Alias>(&request->actions[index].target.form)) {
      publicIDs.emplace(static_cast<std::int64_t>(index), alias->text);
    }
  }
  auto running = parts_.service.runAccessibilityBatch(request->windowID, std::move(request->actions),
                                                      request->interActionDelayMilliseconds, context.scope);
  const auto ran = co_await std::move(running);
  ComputerProgramNativeResult result;
  result.isAction = true;
  if (!ran) {
    result.value = accessibilityBatchFailureJSON(ran.error());
    co_return result;
  }
  result.value = accessibilityResultJSON(*ran, publicIDs);
  result.success = true;
  co_return result;
}

boost::asio::awaitable<ComputerProgramNativeResult> ComputerProgramExecutorServices::captureForProgram(
    foundation::Json arguments, bool recognizeText, const ComputerProgramNativeCallContext& context) {
  const auto windowID = decodeCaptureArguments(arguments);
  if (!windowID) co_return ComputerProgramNativeResult::failureWithValue(windowID.error().jsonValue());
  // Recognition reads a lossless image; a plain screenshot may be JPEG.
  auto capturing = parts_.service.captureWindow(*windowID, recognizeText, /*lossless=*/false, context.scope);
  const auto captured = co_await std::move(capturing);
  if (!captured) co_return ComputerProgramNativeResult::failureWithValue(captured.error().value);
  auto answering = ComputerProgramImageOutput::captureAnswer(*captured, recognizeText, context);
  co_return co_await std::move(answering);
}

}  // namespace wayfern
