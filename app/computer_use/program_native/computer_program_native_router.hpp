#pragma once
// ComputerProgramNativeRouter: the one place where the method names of the worker's computer API meet the
// operations that answer them. `handle` takes one native request of the worker ("method", "arguments",
// "windowTarget", "emit") with the context of its execution, binds the call to its window or application
// (ComputerProgramNativeCallBinding) and routes the method; every refusal and failure is an answer.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "app/computer_use/native_service/computer_element_id_alias_store.hpp"
#include "app/computer_use/native_service/computer_tool_call_scope.hpp"
#include "app/computer_use/input/keyboard/keyboard_executor.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/program_native/computer_program_applications.hpp"
#include "app/computer_use/program_native/computer_program_action_observation.hpp"
#include "app/computer_use/program_native/computer_program_image_output.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "app/computer_use/program_native/computer_program_native_services.hpp"
#include "app/computer_use/program_native/computer_program_process_focus.hpp"
#include "app/computer_use/program_native/macos_computer_exact_window_record.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// The execution a native request belongs to.
struct ComputerProgramNativeCallContext {
  ComputerToolCallScope scope;
  // Shared by every native call of one execution; none outside executions.
  std::shared_ptr<ComputerProgramImageOutputBudget> imageBudget;
  // The window baselines of the execution; none outside executions.
  std::shared_ptr<MacOSComputerProgramActionWindowObservations> windowObservations;
  // The identifier of the tool call's vision route; none when it carries none.
  std::optional<std::string> visionService = std::nullopt;
};

// A request the worker host should never have passed on.
struct ComputerProgramNativeRequestFailure {
  std::string reason;
  friend bool operator==(const ComputerProgramNativeRequestFailure&, const ComputerProgramNativeRequestFailure&) = default;
};

struct ComputerProgramNativeRouterParts {
  platform::WindowListQueries& windows;
  ComputerProgramApplications& applications;
  ComputerProgramProcessFocus& focus;
  ComputerProgramNativeServices& services;
  foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  // The catalog, or nothing when it failed to load.
  std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions;
  ProcessIdentityReader readIdentity;
  std::function<std::int32_t()> ownProcessID;
  // The element aliases of the native service; none: element calls answer "unavailable".
  ComputerElementIDAliasStore* aliases = nullptr;
  // Switches accessibility on in targets before they are read; none: no preparation.
  AccessibilityEnablement* accessibilityEnablement = nullptr;
  // Delivers pointer actions aimed at elements; none: element clicks answer "unavailable".
  const MacOSComputerPointerExecutor* pointer = nullptr;
  // Settles and window feedback around bound calls; none: calls are answered without them.
  const ComputerProgramActionObservationParts* actionObservation = nullptr;
  // Delivers keyboard batches; none: keyboard calls answer "unavailable".
  const MacOSComputerKeyboardExecutor* keyboard = nullptr;
};

class ComputerProgramNativeRouter {
 public:
  explicit ComputerProgramNativeRouter(ComputerProgramNativeRouterParts parts) : parts_(std::move(parts)) {}

  // One "native" request of the worker: an object with a string "method", "arguments", "windowTarget" and
  // an optional Boolean "emit" (the image-output flag, true when absent).
  boost::asio::awaitable<std::expected<ComputerProgramNativeResult, ComputerProgramNativeRequestFailure>> handle(
      VadedJSONValue request, ComputerProgramNativeCallContext context);
  // The same request already taken apart: `emit` is the image-output flag of the call.
  boost::asio::awaitable<ComputerProgramNativeResult> route(std::string method, VadedJSONValue arguments,
                                                            VadedJSONValue windowTarget, bool emit,
                                                            ComputerProgramNativeCallContext context);

  // The call with its window target: bound, then routed.
  boost::asio::awaitable<ComputerProgramNativeResult> dispatchNativeCall(std::string method, VadedJSONValue arguments,
                                                                         VadedJSONValue windowTarget,
                                                                         ComputerToolCallScope scope);
  // The call without binding.
  boost::asio::awaitable<ComputerProgramNativeResult> routeNativeMethod(std::string method, VadedJSONValue arguments,
                                                                        ComputerToolCallScope scope);

  // The self-application refusal when the call reads or operates this application.
  boost::asio::awaitable<std::optional<ComputerProgramNativeResult>> refuseSelfTarget(const std::string& method,
                                                                                     const VadedJSONValue& arguments);
  static ComputerProgramNativeResult selfApplicationRefusal(std::optional<std::uint32_t> windowID);

  // The exact record of a window, checked against the running call's binding; read on the blocking pool.
  boost::asio::awaitable<std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure>>
  exactWindowRecord(std::uint32_t windowID);

  // The accessibility preparation of a target for a call of `scope`, when the router has an enablement.
  boost::asio::awaitable<std::optional<VadedJSONValue>> prepareAccessibility(const platform::ProcessInstanceIdentity& process,
                                                                            const ComputerToolCallScope& scope,
                                                                            std::optional<std::uint32_t> windowID);

  // A decoded pointer request delivered by the pointer executor: an action whether or not it succeeded.
  boost::asio::awaitable<ComputerProgramNativeResult> deliverPointerRequest(ComputerPointerRequest request);

  // The catalog's instructions for the application of a bound process instance, or null.
  boost::asio::awaitable<VadedJSONValue> instructionsForProcess(platform::ProcessInstanceIdentity identity);

  ComputerProgramNativeRouterParts& parts() { return parts_; }

 private:
  boost::asio::awaitable<ComputerProgramNativeResult> routeKnownMethod(const std::string& method, VadedJSONValue arguments,
                                                                       const ComputerToolCallScope& scope);
  boost::asio::awaitable<ComputerProgramNativeResult> windowGeometry(const VadedJSONValue& arguments);
  boost::asio::awaitable<ComputerProgramNativeResult> deliverPointer(const VadedJSONValue& arguments);
  // A keyboard batch delivered by the keyboard executor: an action whether or not it succeeded.
  boost::asio::awaitable<ComputerProgramNativeResult> deliverKeyboard(const VadedJSONValue& arguments);
  boost::asio::awaitable<ComputerProgramNativeResult> resolveApplication(const VadedJSONValue& arguments);
  boost::asio::awaitable<ComputerProgramNativeResult> accessibilityState(const VadedJSONValue& arguments,
                                                                         const ComputerToolCallScope& scope);
  // "getScreenshot" and "getAXStateAndScreenshot": the accessibility observation and the window capture.
  boost::asio::awaitable<ComputerProgramNativeResult> twoChannelObservation(const std::string& method, VadedJSONValue arguments,
                                                                            const ComputerToolCallScope& scope);
  boost::asio::awaitable<ComputerProgramNativeResult> projectedOperation(ComputerProgramServiceOperation operation,
                                                                         VadedJSONValue arguments,
                                                                         const ComputerToolCallScope& scope, bool isAction);

  // The binding half of a dispatch: the bound window and its owner, or the answer that refuses the call.
  struct BoundCall;
  boost::asio::awaitable<std::variant<BoundCall, ComputerProgramNativeResult>> bindCall(const std::string& method,
                                                                                      const VadedJSONValue& arguments,
                                                                                      const VadedJSONValue& windowTarget,
                                                                                      const ComputerToolCallScope& scope);
  boost::asio::awaitable<std::variant<BoundCall, ComputerProgramNativeResult>> followApplication(
      const VadedJSONObject& target, const VadedJSONValue& arguments, const ComputerToolCallScope& scope);
  boost::asio::awaitable<std::variant<BoundCall, ComputerProgramNativeResult>> moveToFocusedWindow(
      const VadedJSONObject& target, const VadedJSONValue& arguments, const platform::ProcessInstanceIdentity& process,
      VadedJSONValue bindingToCompare);

  ComputerProgramNativeRouterParts parts_;
};

// A tool-style answer of the native service as a native result.
ComputerProgramNativeResult projectComputerProgramToolResponse(const ComputerToolOutcome& outcome, bool isAction);

// Whether a "readRegion" with these arguments can scroll, so counts as an action.
bool computerProgramRegionReadIsAction(const VadedJSONValue& arguments);

}  // namespace wayfern
