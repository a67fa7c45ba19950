#include "browser_provider/service/element_calls/browser_element_actions.hpp"

namespace browser_provider {
namespace {

BrowserProgramFailure unavailable(std::string_view method) {
  return BrowserProgramFailure::browserMethodUnavailable(std::string(method));
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserElementActions::performDOMPointerAction(
    BrowserConnectionAcquiring&, const BrowserDOMPointerAction& action, const foundation::Json&,
    BrowserProgramInvocationContext&) {
  return std::unexpected(unavailable(action.click ? "browser.page.domClick" : "browser.page.domScroll"));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserElementActions::readDOMState(
    const Connection&, const BrowserPageTarget&, BrowserProgramInvocationContext&) {
  return std::unexpected(unavailable("browser.page.domState"));
}

std::expected<BrowserPageTextInputBinding, BrowserProgramFailure> UnbuiltBrowserElementActions::readTextInputBinding(
    const Connection&, const BrowserPageTextInputRequest&) {
  return std::unexpected(unavailable("browser.page.typeText"));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserElementActions::typeTextIntoFocus(
    const Connection&, const BrowserPageTextInputRequest&, const BrowserProgramActionApprovalRequest&,
    BrowserProgramInvocationContext&) {
  return std::unexpected(unavailable("browser.page.typeText"));
}

std::expected<void, BrowserProgramFailure> UnbuiltBrowserElementActions::validateLocatorPlan(const foundation::Json&) {
  return std::unexpected(unavailable("browser.locator.setChecked"));
}

std::expected<BrowserPageSetCheckedBinding, BrowserProgramFailure> UnbuiltBrowserElementActions::observeCheckedControl(
    const Connection&, const BrowserPageSetCheckedRequest&, Deadline) {
  return std::unexpected(unavailable("browser.locator.setChecked"));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserElementActions::performSetChecked(
    const Connection&, const BrowserPageSetCheckedRequest&, const BrowserProgramActionApprovalRequest&,
    BrowserProgramInvocationContext&) {
  return std::unexpected(unavailable("browser.locator.setChecked"));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> UnbuiltBrowserElementActions::confirmCheckedControl(
    const Connection&, const BrowserPageSetCheckedBinding&, Deadline) {
  return std::unexpected(unavailable("browser.locator.setChecked"));
}

}  // namespace browser_provider
