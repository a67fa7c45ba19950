#pragma once
// The scan-scroll executor as the native service sees it: it decodes the arguments (their element aliases
// already rewritten), scrolls and reads the region, and answers the scan's result, its failure, or the
// decoding failure (answered as its object, with no scan). While it positions the scan at the start
// element it reads `scanScrollOuterReferenceDescriptor` and `scanScrollInnerReferenceDescriptor`
// (computer_scan_scroll_reference_slots.hpp), which `executeWithScanScrollReferences` binds.
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_read_alias_arguments.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_request.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

using ComputerScanScrollOutcome =
    std::variant<ComputerScanScrollResult, ComputerScanScrollFailure, ComputerScanScrollRequestDecodingFailure>;

class ComputerScanScrollExecuting {
 public:
  virtual ~ComputerScanScrollExecuting() = default;

  virtual boost::asio::awaitable<ComputerScanScrollOutcome> execute(foundation::Json arguments,
                                                                    ComputerToolCallScope scope) = 0;

  // The releases flag the running scans of the scopes they match (each stops at its next check and
  // hands back no token) and drop their continuation cursors. An executor that keeps nothing releases
  // nothing.
  // Every scope of `scope`'s thread, whatever its turn (two debug scopes match).
  virtual boost::asio::awaitable<void> release(ComputerToolCallScope scope);
  // The runtime scopes of one thread of one runtime launch; never a debug scope.
  virtual boost::asio::awaitable<void> releaseScopes(AgentRuntimeGeneration generation, ThreadID threadID);
  // Every runtime scope, when the runtime stops; never a debug scope.
  virtual boost::asio::awaitable<void> releaseRuntimeScopes();
};

// Runs `executor.execute(arguments, scope)` with the region element's stored reference bound to the outer
// slot and, inside it, the start element's to the inner one; both are absent when "startAt" was not given.
boost::asio::awaitable<ComputerScanScrollOutcome> executeWithScanScrollReferences(
    ComputerScanScrollExecuting& executor, foundation::Json arguments, ComputerToolCallScope scope,
    ComputerReadAliasArguments::ScanScrollStart references);

}  // namespace wayfern
