#include "browser_provider/page_actions/locator_actions/locator_action_approval.hpp"

#include "browser_provider/element_actions/fill_control/fill_value_validation.hpp"
#include "browser_provider/element_actions/text_input/fill_session_runs.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_steps.hpp"
#include "browser_provider/page_operations/key_press/key_press_operation.hpp"
#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"
#include "browser_provider/page_operations/native_select/select_session_runs.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

bool isTextInputMethod(std::string_view method) {
  return method == "browser.locator.fill" || method == "browser.locator.type";
}

std::expected<BrowserProgramActionApprovalRequest, Failure> textInputApproval(
    std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
    const BrowserPageActionElementBinding& element, PageSessionConnection& pages, const foundation::Clock& clock) {
  auto value = decodeLocatorFillValue(arguments);
  if (!value) return std::unexpected(std::move(value.error()));
  const auto mode = method == "browser.locator.type" ? BrowserPageFillMode::append : BrowserPageFillMode::replace;
  auto session = locatorReadSession(pages, clock, element.target, CorvaneZurireviPageOperation::fill);
  auto control = runFillControlRevalidation(session, element);
  if (!control) return std::unexpected(std::move(control.error()));
  // Typing appends to what the control holds, so only a replacement is judged against the control here.
  if (mode == BrowserPageFillMode::replace) {
    if (auto fits = validateFillValue(*value, *control); !fits) return std::unexpected(std::move(fits.error()));
  }
  const BrowserPageFillBinding fill{element, std::move(*control), std::move(*value), mode};
  return BrowserProgramActionApprovalRequest::makeFill(fill, method, arguments, programSubcallID, false);
}

std::expected<BrowserProgramActionApprovalRequest, Failure> pressApproval(
    std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
    const BrowserPageActionElementBinding& element, PageSessionConnection& pages, const foundation::Clock& clock) {
  auto key = decodeLocatorPressKey(arguments);
  if (!key) return std::unexpected(std::move(key.error()));
  auto modifiers = decodeLocatorPressModifiers(arguments);
  if (!modifiers) return std::unexpected(std::move(modifiers.error()));
  auto pressed = revalidatePressTargetOnPage(pages, clock, element);
  if (!pressed) return std::unexpected(std::move(pressed.error()));
  const BrowserPagePressBinding press{element.target, std::move(*pressed), *key, std::move(*modifiers)};
  return BrowserProgramActionApprovalRequest::makePress(press, method, arguments, programSubcallID, false);
}

std::expected<BrowserProgramActionApprovalRequest, Failure> selectApproval(
    std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
    const BrowserPageActionElementBinding& element, PageSessionConnection& pages, const foundation::Clock& clock) {
  auto request = decodeLocatorSelectOptions(arguments, element);
  if (!request) return std::unexpected(std::move(request.error()));
  auto session = locatorReadSession(pages, clock, element.target, CorvaneZurireviPageOperation::select);
  auto control = runSelectControlRevalidation(session, element);
  if (!control) return std::unexpected(std::move(control.error()));
  auto resolved = resolveRequestedSelectOptions(request->options, control->multiple, control->options);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const BrowserPageSelectBinding select{element, std::move(*control), std::move(request->options),
                                        std::move(*resolved)};
  return BrowserProgramActionApprovalRequest::makeSelect(select, method, arguments, programSubcallID, false);
}

}  // namespace

std::expected<BrowserProgramActionApprovalRequest, Failure> locatorActionApprovalRequest(
    std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
    BrowserProgramInvocationContext& invocation, LocatorActionPages& pages, const foundation::Clock& clock) {
  auto common = LocatorActionCommon::decode(arguments, method, locatorActionExtraKeys(method));
  if (!common) return std::unexpected(std::move(common.error()));
  auto connection = pages.open(common->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto located = resolveLocatorActionElement(**connection, clock, *common, method);
  if (!located) return std::unexpected(std::move(located.error()));
  // The record stays in the invocation whatever happens next.
  const auto element = invocation.registerLocatedElement(*located);

  if (method == "browser.locator.click" || method == "browser.locator.dblclick") {
    auto revalidated = revalidateLocatorElementBinding(**connection, clock, element);
    if (!revalidated) return std::unexpected(std::move(revalidated.error()));
    return BrowserProgramActionApprovalRequest::makeElementClick(*revalidated, method, arguments, programSubcallID);
  }
  // The download's own step finds the element again in the session it downloads in.
  if (method == "browser.locator.downloadMedia") {
    return BrowserProgramActionApprovalRequest::makeElementClick(element, method, arguments, programSubcallID);
  }
  if (isTextInputMethod(method)) {
    return textInputApproval(method, arguments, programSubcallID, element, **connection, clock);
  }
  if (method == "browser.locator.press") {
    return pressApproval(method, arguments, programSubcallID, element, **connection, clock);
  }
  if (method == "browser.locator.selectOption") {
    return selectApproval(method, arguments, programSubcallID, element, **connection, clock);
  }
  return std::unexpected(Failure::browserMethodUnavailable(std::string(method)));
}

}  // namespace browser_provider
