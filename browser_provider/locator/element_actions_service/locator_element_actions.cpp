#include "browser_provider/locator/element_actions_service/locator_element_actions.hpp"

#include "browser_provider/locator/checked_controls/set_checked_execution.hpp"
#include "browser_provider/locator/dom_references/dom_frame_capture.hpp"
#include "browser_provider/locator/dom_references/dom_pointer_action.hpp"
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"
#include "browser_provider/page_state/dom_state/dom_state_read.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kTypeTextMethod = "browser.page.typeText";
constexpr std::string_view kDOMStateMethod = "browser.page.domState";
constexpr std::chrono::seconds kDOMStateReadTime{25};

std::unexpected<BrowserProgramFailure> typingUnavailable() {
  return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(kTypeTextMethod)));
}

}  // namespace

SetCheckedLocatorResolver locatorSetCheckedResolver() {
  return [](CorvaneZurireviDebuggerPageSession& session, const SetCheckedLocatorQuery& query) {
    return resolveLocatorElement(session, query.target, query.method, query.plan, query.deadline,
                                 query.expectedMainFrame);
  };
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> LocatorElementActions::performDOMPointerAction(
    BrowserConnectionAcquiring& connections, const BrowserDOMPointerAction& action, const foundation::Json& arguments,
    BrowserProgramInvocationContext& invocation) {
  const std::string method(action.click ? kDOMClickMethod : kDOMScrollMethod);
  // The ids belong to the program's browser session: a read for another thread's session never resolves here.
  auto reference = domReferences_.resolveNode(invocation.toolCallContext().browserSessionID.rawValue(),
                                              action.target, action.nodeID);
  if (!reference) return std::unexpected(std::move(reference.error()));
  const auto* object = arguments.ifObject();
  if (object == nullptr) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation(
        std::string(action.click ? "page.domClick" : "page.domScroll") + " arguments invalid"));
  }
  const BrowserDOMCUAPointerRequest request{*object, action.click, static_cast<int>(action.clickCount),
                                            action.scrollX, action.scrollY};
  if (action.click && !pointClicker_) {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(method));
  }
  auto connection =
      connections.acquireCachedConnection({action.target.browserInstanceID, action.target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  return overPages(
      *connection,
      [&](PageSessionConnection& pages) {
        return performDOMCUAPointerAction(pages, clock_, *reference, request, invocation, pointClicker_);
      },
      method);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> LocatorElementActions::readDOMState(
    const Connection& connection, const BrowserPageTarget& target, BrowserProgramInvocationContext& invocation) {
  const auto deadline = clock_.now() + kDOMStateReadTime;
  const auto read = [&](PageSessionConnection& pages) {
    const BrowserDOMElementCapture capture = [&] {
      CorvaneZurireviDebuggerPageSession session(pages, clock_, target, CorvaneZurireviPageOperation::visibleText,
                                                 deadline);
      return runPrepared(session, captureDOMCUAFrames);
    };
    // The ids belong to the program's browser session, as the pointer calls resolve them.
    return browser_provider::readDOMState(capture, target, invocation.toolCallContext().browserSessionID.rawValue(),
                                          domReferences_);
  };
  return overPages(connection, read, kDOMStateMethod);
}

std::expected<BrowserPageTextInputBinding, BrowserProgramFailure> LocatorElementActions::readTextInputBinding(
    const Connection& connection, const BrowserPageTextInputRequest& request) {
  if (typing_ == nullptr) return typingUnavailable();
  const auto read = [&](PageSessionConnection& pages) {
    return typing_->readTextInputBinding(pages, clock_, request);
  };
  return overPages(connection, read, kTypeTextMethod);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> LocatorElementActions::typeTextIntoFocus(
    const Connection& connection, const BrowserPageTextInputRequest& request,
    const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) {
  if (typing_ == nullptr) return typingUnavailable();
  const auto type = [&](PageSessionConnection& pages) {
    return typing_->typeTextIntoFocus(pages, clock_, request, approved, invocation);
  };
  return overPages(connection, type, kTypeTextMethod);
}

std::expected<void, BrowserProgramFailure> LocatorElementActions::validateLocatorPlan(const foundation::Json& plan) {
  auto validated = BrowserLocatorPlan::validated(plan);
  if (!validated) return std::unexpected(std::move(validated.error()));
  return {};
}

// The session deadline the service passes is the one each stage's session takes: time-out plus allowance.
std::expected<BrowserPageSetCheckedBinding, BrowserProgramFailure> LocatorElementActions::observeCheckedControl(
    const Connection& connection, const BrowserPageSetCheckedRequest& request, Deadline) {
  return overPages(connection, [&](PageSessionConnection& pages) {
    return prepareSetCheckedApproval(pages, clock_, locatorSetCheckedResolver(), request);
  });
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> LocatorElementActions::performSetChecked(
    const Connection& connection, const BrowserPageSetCheckedRequest& request,
    const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) {
  return overPages(connection, [&](PageSessionConnection& pages) {
    return executeLocatorSetChecked(pages, clock_, locatorSetCheckedResolver(), request, approved, invocation);
  });
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> LocatorElementActions::confirmCheckedControl(
    const Connection& connection, const BrowserPageSetCheckedBinding& approved, Deadline) {
  return overPages(connection, [&](PageSessionConnection& pages) {
    return confirmLocatorSetCheckedNoOp(pages, clock_, locatorSetCheckedResolver(), approved);
  });
}

}  // namespace browser_provider
