#pragma once
// ComputerNativeService: the one value that carries the desktop executors and the per-scope stores behind
// the computer program tool's native calls. Its operations take a call's arguments, run one executor, add
// what the service adds (aliases, application instructions, the alias refresh, a subtree) and answer one
// JSON object as a tool response; every failure is such an object, answered with success false. The
// stores are shared references, so copies share them. The alias store, the reference resolver and the
// accessibility executors are required; a list executor left empty answers its typed "unavailable" failure, and an empty enablement
// makes its shutdown step a no-op.
#include <cstdint>
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_accessibility_batch.hpp"
#include "app/computer_use/native_service/computer_accessibility_executing.hpp"
#include "app/computer_use/native_service/computer_accessibility_reading_executing.hpp"
#include "app/computer_use/native_service/computer_capture_artifact_writer.hpp"
#include "app/computer_use/native_service/computer_capture_executing.hpp"
#include "app/computer_use/native_service/computer_element_id_alias_store.hpp"
#include "app/computer_use/native_service/computer_listing_executing.hpp"
#include "app/computer_use/native_service/computer_scan_scroll_executing.hpp"
#include "app/computer_use/native_service/computer_native_call_answer.hpp"
#include "app/computer_use/native_service/computer_read_alias_arguments.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/native_service/computer_vision_executing.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"
#include "app/computer_use/tool_values/computer_tool_outcome.hpp"
#include "app/computer_use/screen_capture_prompting/screen_capture_permission_prompting.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"

namespace platform {
class WindowListQueries;
}

namespace wayfern {

struct ComputerNativeService {
  std::expected<AgentApplicationDescriptionCatalog, AgentApplicationDescriptionCatalogFailure> applicationDescriptions =
      AgentApplicationDescriptionCatalog{};
  std::shared_ptr<ComputerListApplicationsExecuting> listApplicationsExecutor;
  std::shared_ptr<ComputerListWindowsExecuting> listWindowsExecutor;
  std::shared_ptr<ComputerListRelatedWindowsExecuting> listRelatedWindowsExecutor;
  // With the writer below, what the window captures of programs need; without either they answer "unavailable".
  std::shared_ptr<ComputerCaptureExecuting> captureExecutor;
  // Every capture's folder; the folders it wrote are removed at shutdown.
  std::shared_ptr<ComputerCaptureArtifactWriter> captureArtifactWriter;
  std::shared_ptr<ComputerElementReferenceResolving> elementReferenceResolver;
  std::shared_ptr<ComputerElementIDAliasStore> elementIDAliasStore;
  std::shared_ptr<ComputerAXEnablementRestoring> axEnablement;
  std::shared_ptr<ComputerInspectExecuting> inspectExecutor;
  std::shared_ptr<ComputerReadAccessibilityExecuting> readAccessibilityExecutor;
  std::shared_ptr<ComputerAccessibilityExecuting> accessibilityExecutor;
  // Reads a scrollable region page by page; without it, or the alias store and resolver, region reads
  // answer "unavailable".
  std::shared_ptr<ComputerScanScrollExecuting> scanScrollExecutor;
  // Asks the user about capture access; its pending prompt goes with its turn, and every one at shutdown.
  std::shared_ptr<ScreenCapturePermissionPrompting> screenCapturePermissionPrompter;
  // The pauses between the actions of a batch; required with the accessibility executor.
  foundation::Clock* clock = nullptr;
  // What image descriptions ask the vision model: an empty one answers "visionServiceUnavailable" for its
  // mode. Turns' ends and the shutdown release the visual steps of the second.
  std::shared_ptr<ComputerImageDescriptionExecuting> describeExecutor;
  std::shared_ptr<ComputerViewImageComputerUseExecuting> viewImageComputerUseExecutor;
  // Where descriptions read window records (this process's windows are never sent) and image files;
  // without both, and the capture executor and writer, descriptions answer "unavailable".
  platform::WindowListQueries* windowList = nullptr;
  foundation::BlockingExecutor* blocking = nullptr;
  std::int32_t ownProcessID = 0;

  // Only the empty object lists.
  boost::asio::awaitable<ComputerToolOutcome> listApplications(foundation::Json arguments) const;
  // With the catalog's instructions for the applications owning listed windows.
  boost::asio::awaitable<ComputerToolOutcome> listWindows(foundation::Json arguments) const;
  boost::asio::awaitable<ComputerToolOutcome> listRelatedWindows(foundation::Json arguments) const;
  // Aliases resolved before the read and refreshed after it; with "subtreeRootElementId" the answer also
  // holds the inspected subtree under "subtree", with aliases of its own.
  boost::asio::awaitable<ComputerToolOutcome> readAccessibility(foundation::Json arguments,
                                                                ComputerToolCallScope scope) const;
  // A scan-scroll: the region's and the start element's aliases checked and resolved, the scan run with
  // their stored references, and its result or projected failure answered; refused capture access asks
  // the user as a capture does.
  boost::asio::awaitable<ComputerToolOutcome> scanScroll(foundation::Json arguments, ComputerToolCallScope scope) const;
  // The result with every element id replaced by its alias in the scope's thread and the result's window.
  std::expected<ComputerInspectResult, ComputerElementIDAliasFailure> aliasInspectResult(const ComputerInspectResult& result,
                                                                                      const ComputerToolCallScope& scope) const;

  // The actions in order, each alias resolved to the element it stands for now, `interActionDelayMilliseconds`
  // apart (none when 0 or less); the first failure ends the batch. Cancelled between two actions, or in
  // the pause, it answers `cancelled` for the next action.
  boost::asio::awaitable<std::expected<ComputerAccessibilityResult, ComputerAccessibilityBatchExecutionFailure>>
  runAccessibilityBatch(std::uint32_t windowID, std::vector<ComputerAccessibilityAction> actions,
                        std::int64_t interActionDelayMilliseconds, ComputerToolCallScope scope) const;

  // The window captured (its text recognised when asked) and its images written under the capture root.
  // A failure is the answer the program gets: the capture's or the write's failure, "unavailable" without
  // the capture executor or writer, or, when capture access is refused and a prompter is present, what
  // the user chose at the prompt.
  boost::asio::awaitable<std::expected<ComputerCaptureResult, ComputerNativeCallAnswer>> captureWindow(
      std::uint32_t windowID, bool recognizeText, bool lossless, ComputerToolCallScope scope) const;

  // Windows captured and written, or image files read, then described by the vision model or planned on
  // as one visual step; `visionService` is the vision route of the tool call, absent when it carries none.
  boost::asio::awaitable<ComputerToolOutcome> describeImages(foundation::Json arguments, ComputerToolCallScope scope,
                                                             std::optional<std::string> visionService) const;

  // One text item holding the value's JSON (sorted keys, "/" unescaped); internalFailure when the value
  // cannot be written.
  static ComputerToolOutcome encodeResponse(const foundation::Json& value, bool success);

  // At the end of a turn: its pending capture prompt is withdrawn and its visual steps released; aliases,
  // settles and enablement outlive turns. (The desktop natives stop the turn's menu observations.)
  boost::asio::awaitable<void> release(AgentRuntimeGeneration generation, ThreadID threadID, AgentTurnID turnID) const;
  // When the tool discards a thread's program state: the thread's running region scans stop at their
  // next check and its continuation tokens are dropped.
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) const;
  // When the runtime stops: enablement restored, every alias removed (their numbers are never given
  // again), every visual step dropped, every runtime scope's region scans and continuation tokens
  // released (the debug console's stay), the capture folders written removed and every capture prompt
  // cancelled. The service stays usable.
  boost::asio::awaitable<void> shutdown() const;

 private:
  boost::asio::awaitable<ComputerToolOutcome> withSubtree(foundation::Json rendered,
                                                          const ComputerReadAccessibilityRequest& request,
                                                          const ComputerPublicElementIDs& publicIDs,
                                                          const ComputerToolCallScope& scope) const;
};

}  // namespace wayfern
