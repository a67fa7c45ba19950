#pragma once
// ComputerProgramNativeRouter: the operations that answer the worker's computer API, reached through its
// method table (computer_program_native_methods.hpp). `handle` takes one native request of the worker
// ("method", "arguments", "windowTarget", "emit") with the context of its execution, refuses a call aimed at
// this application, binds the call to its window or application (ComputerProgramNativeCallBinding) and runs
// the method's entry; every refusal and failure is an answer.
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
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/keyboard_input/keyboard_executor.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/program_native/computer_program_applications.hpp"
#include "app/computer_use/program_native/computer_program_action_observation.hpp"
#include "app/computer_use/program_native/computer_program_image_output.hpp"
#include "app/computer_use/program_native/computer_program_native_call_context.hpp"
#include "app/computer_use/program_native/computer_program_native_methods.hpp"
#include "app/computer_use/program_native/computer_program_native_requests.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "app/computer_use/program_native/computer_program_native_services.hpp"
#include "app/computer_use/program_native/computer_program_process_focus.hpp"
#include "app/computer_use/program_native/computer_target_operation_reporting.hpp"
#include "app/computer_use/program_native/macos_computer_exact_window_record.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// Which channel's success decides a two-channel observation.
FOUNDATION_NAMED_ENUM(ComputerProgramObservationChannel, accessibility, screenshot)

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
  // Where the bound calls of runtime turns are reported; none: they are not.
  ComputerTargetOperationReporting* targetOperations = nullptr;
};

class ComputerProgramNativeRouter {
 public:
  explicit ComputerProgramNativeRouter(ComputerProgramNativeRouterParts parts) : parts_(std::move(parts)) {}

  // One "native" request of the worker: an object with a string "method", "arguments", "windowTarget" and
  // an optional Boolean "emit" (the image-output flag, true when absent, which replaces the context's).
  boost::asio::awaitable<std::expected<ComputerProgramNativeResult, ComputerProgramNativeRequestFailure>> handle(
      foundation::Json request, ComputerProgramNativeCallContext context);

  // The call with its window target: refused when aimed at this application, bound, then routed.
  boost::asio::awaitable<ComputerProgramNativeResult> dispatchNativeCall(std::string method, foundation::Json arguments,
                                                                         foundation::Json windowTarget,
                                                                         ComputerProgramNativeCallContext context);
  // The method's entry run on the arguments, without binding or self-application check.
  boost::asio::awaitable<ComputerProgramNativeResult> routeNativeMethod(std::string method, foundation::Json arguments,
                                                                        ComputerProgramNativeCallContext context);

  static ComputerProgramNativeResult selfApplicationRefusal(std::optional<std::uint32_t> windowID);

  // The exact record of a window, checked against `binding` (the running call's); read on the blocking pool.
  boost::asio::awaitable<std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure>>
  exactWindowRecord(std::uint32_t windowID, std::optional<MacOSComputerProgramWindowBinding> binding);

  // The accessibility preparation of a target for a call of `scope`, when the router has an enablement.
  boost::asio::awaitable<std::optional<foundation::Json>> prepareAccessibility(const platform::ProcessInstanceIdentity& process,
                                                                            const ComputerToolCallScope& scope,
                                                                            std::optional<std::uint32_t> windowID);

  // The catalog's instructions for the application of a bound process instance, or null.
  boost::asio::awaitable<foundation::Json> instructionsForProcess(platform::ProcessInstanceIdentity identity);

  // The handlers of the method table's entries.
  // A pointer request delivered by the pointer executor for the call's program: an action whether or not it
  // succeeded.
  boost::asio::awaitable<ComputerProgramNativeResult> deliverPointerRequest(ComputerPointerRequest request,
                                                                            const ComputerProgramNativeCallContext& context);
  // A keyboard batch delivered by the keyboard executor: an action whether or not it succeeded.
  boost::asio::awaitable<ComputerProgramNativeResult> deliverKeyboard(ComputerKeyboardRequest request,
                                                                      const ComputerProgramNativeCallContext& context);
  boost::asio::awaitable<ComputerProgramNativeResult> windowGeometry(ComputerProgramWindowGeometryRequest request,
                                                                     const ComputerProgramNativeCallContext& context);
  boost::asio::awaitable<ComputerProgramNativeResult> resolveApplication(ComputerProgramApplicationIdentityRequest request);
  boost::asio::awaitable<ComputerProgramNativeResult> accessibilityState(foundation::Json arguments,
                                                                         const ComputerProgramNativeCallContext& context);
  // "getScreenshot" and "getAXStateAndScreenshot": the accessibility observation and the window capture;
  // `deciding` names the channel whose success is the call's.
  boost::asio::awaitable<ComputerProgramNativeResult> twoChannelObservation(ComputerProgramObservationChannel deciding,
                                                                            foundation::Json arguments,
                                                                            const ComputerProgramNativeCallContext& context);
  // A tool-style operation of the native service, projected as a native result.
  boost::asio::awaitable<ComputerProgramNativeResult> projectedOperation(ComputerProgramServiceOperation operation,
                                                                         foundation::Json arguments,
                                                                         const ComputerProgramNativeCallContext& context,
                                                                         bool isAction);

  ComputerProgramNativeRouterParts& parts() { return parts_; }

 private:
  // The self-application refusal when the call reads or operates this application.
  boost::asio::awaitable<std::optional<ComputerProgramNativeResult>> refuseSelfTarget(const ComputerProgramNativeMethodTraits& traits,
                                                                                     const foundation::Json& arguments);
  boost::asio::awaitable<ComputerProgramNativeResult> routeMethod(const ComputerProgramNativeMethod* method, foundation::Json arguments,
                                                                  const ComputerProgramNativeCallContext& context);

  // The binding half of a dispatch: the bound window and its owner, or the answer that refuses the call.
  struct BoundCall;
  boost::asio::awaitable<std::variant<BoundCall, ComputerProgramNativeResult>> bindCall(const ComputerProgramNativeMethodTraits& traits,
                                                                                      const foundation::Json& arguments,
                                                                                      const foundation::Json& windowTarget,
                                                                                      const ComputerProgramNativeCallContext& context);
  boost::asio::awaitable<std::variant<BoundCall, ComputerProgramNativeResult>> followApplication(
      const foundation::JsonObject& target, const foundation::Json& arguments, const ComputerProgramNativeCallContext& context);
  boost::asio::awaitable<std::variant<BoundCall, ComputerProgramNativeResult>> moveToFocusedWindow(
      const foundation::JsonObject& target, const foundation::Json& arguments, const platform::ProcessInstanceIdentity& process,
      foundation::Json bindingToCompare);

  ComputerProgramNativeRouterParts parts_;
};

// A tool-style answer of the native service as a native result.
ComputerProgramNativeResult projectComputerProgramToolResponse(const ComputerToolOutcome& outcome, bool isAction);

// Whether a "readRegion" with these arguments can scroll, so counts as an action.
bool computerProgramRegionReadIsAction(const foundation::Json& arguments);

}  // namespace wayfern
