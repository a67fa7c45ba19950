#include "app/computer_use/native_service/computer_scan_scroll_executing.hpp"

#include "app/computer_use/request_model/computer_scan_scroll_reference_slots.hpp"

namespace wayfern {

boost::asio::awaitable<void> ComputerScanScrollExecuting::release(ComputerToolCallScope) { co_return; }

boost::asio::awaitable<void> ComputerScanScrollExecuting::releaseScopes(AgentRuntimeGeneration, ThreadID) { co_return; }

boost::asio::awaitable<void> ComputerScanScrollExecuting::releaseRuntimeScopes() { co_return; }

boost::asio::awaitable<ComputerScanScrollOutcome> executeWithScanScrollReferences(
    ComputerScanScrollExecuting& executor, foundation::Json arguments, ComputerToolCallScope scope,
    ComputerReadAliasArguments::ScanScrollStart references) {
  // The call is made before its bindings and starts only inside them. Each step is made apart from its
  // await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto call = executor.execute(std::move(arguments), std::move(scope));
  auto withStart = scanScrollInnerReferenceDescriptor.withValue(std::move(references.start), std::move(call));
  auto withRegion = scanScrollOuterReferenceDescriptor.withValue(std::move(references.region), std::move(withStart));
  co_return co_await std::move(withRegion);
}

}  // namespace wayfern
