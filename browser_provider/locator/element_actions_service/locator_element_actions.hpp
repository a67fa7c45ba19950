#pragma once
// The element actions the browser service hands to the locator engine. setChecked, typing at the focus,
// locator plan validation, the DOM state read and the clicks and scrolls at its DOM references are carried
// out here, each stage in a page session over the call's connection.
#include <type_traits>

#include "browser_provider/locator/checked_controls/set_checked_guards.hpp"
#include "browser_provider/locator/dom_references/dom_pointer_action.hpp"
#include "browser_provider/locator/element_actions_service/focus_text_typing.hpp"
#include "browser_provider/page_state/dom_capture/browser_dom_cua_reference_store.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/service/element_calls/browser_element_actions.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {

class LocatorElementActions final : public BrowserElementActions {
 public:
  // The service's broker client, whose connections carry the page sessions' DevTools calls. Until it is
  // attached the setChecked and typing stages fail with browserMethodUnavailable. The client outlives
  // this object.
  void attach(CorvaneZurireviBrowserConnectionBrokerClient& broker) { broker_ = &broker; }
  // What carries out typing at the focus; until it is attached the typing calls are unavailable.
  void attach(std::shared_ptr<FocusTextTyping> typing) { typing_ = std::move(typing); }
  // What clicks at a point for the DOM reference clicks; until it is attached they are unavailable.
  void attach(DOMReferencePointClicker clicker) { pointClicker_ = std::move(clicker); }

  // The DOM node ids handed out per browser session and tab, which the DOM pointer calls resolve.
  BrowserDOMCUAReferenceStore& domReferences() { return domReferences_; }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performDOMPointerAction(
      BrowserConnectionAcquiring& connections, const BrowserDOMPointerAction& action,
      const foundation::Json& arguments, BrowserProgramInvocationContext& invocation) override;
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readDOMState(
      const Connection& connection, const BrowserPageTarget& target,
      BrowserProgramInvocationContext& invocation) override;
  std::expected<BrowserPageTextInputBinding, BrowserProgramFailure> readTextInputBinding(
      const Connection& connection, const BrowserPageTextInputRequest& request) override;
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> typeTextIntoFocus(
      const Connection& connection, const BrowserPageTextInputRequest& request,
      const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) override;
  std::expected<void, BrowserProgramFailure> validateLocatorPlan(const foundation::Json& plan) override;
  std::expected<BrowserPageSetCheckedBinding, BrowserProgramFailure> observeCheckedControl(
      const Connection& connection, const BrowserPageSetCheckedRequest& request, Deadline deadline) override;
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performSetChecked(
      const Connection& connection, const BrowserPageSetCheckedRequest& request,
      const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) override;
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> confirmCheckedControl(
      const Connection& connection, const BrowserPageSetCheckedBinding& approved, Deadline deadline) override;

 private:
  // `body` on the connection's page sessions, once a broker client is attached; before that the call
  // `method` is unavailable.
  template <class Body>
  auto overPages(const Connection& connection, Body&& body, std::string_view method = kSetCheckedMethod)
      -> std::invoke_result_t<Body&, PageSessionConnection&> {
    if (broker_ == nullptr) {
      return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
    }
    BrokerPageSessionConnection pages(*broker_, *connection);
    return body(pages);
  }

  foundation::SystemClock clock_;
  CorvaneZurireviBrowserConnectionBrokerClient* broker_ = nullptr;
  std::shared_ptr<FocusTextTyping> typing_;
  DOMReferencePointClicker pointClicker_;
  BrowserDOMCUAReferenceStore domReferences_;
};

// The strict locator resolution, as the setChecked stages ask for it.
SetCheckedLocatorResolver locatorSetCheckedResolver();

}  // namespace browser_provider
