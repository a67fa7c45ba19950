#pragma once
// The element actions the browser service hands its DOM, typing and setChecked calls to, once it has checked their
// arguments and approvals: what the service needs of the locator engine, which implements it. The engine
// resolves DOM references in the invocation's scope and acts on the page; the service never does either.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"

namespace browser_provider {

class BrowserProgramInvocationContext;

// A click (count 1 or 2, no deltas) or a scroll (count 1, the deltas) of a DOM reference the invocation
// was handed by an earlier DOM state reading.
struct BrowserDOMPointerAction {
  BrowserPageTarget target;
  std::string nodeID;
  std::int64_t clickCount = 1;
  double scrollX = 0;
  double scrollY = 0;
  bool click = true;
  friend bool operator==(const BrowserDOMPointerAction&, const BrowserDOMPointerAction&) = default;
};

class BrowserElementActions {
 public:
  using Connection = std::shared_ptr<CorvaneZurireviBrowserConnection>;
  using Deadline = CorvaneZurireviBrowserConnection::Deadline;
  virtual ~BrowserElementActions() = default;

  // Resolves the reference in the invocation's scope (a stale one fails), then acquires the target's cached
  // connection and acts on the reference through it.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performDOMPointerAction(
      BrowserConnectionAcquiring& connections, const BrowserDOMPointerAction& action,
      const foundation::Json& arguments, BrowserProgramInvocationContext& invocation) = 0;
  // The tab's DOM state, recording the references it hands out for the invocation.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readDOMState(
      const Connection& connection, const BrowserPageTarget& target, BrowserProgramInvocationContext& invocation) = 0;
  // The document the text would go into, read in a page session of the tab.
  virtual std::expected<BrowserPageTextInputBinding, BrowserProgramFailure> readTextInputBinding(
      const Connection& connection, const BrowserPageTextInputRequest& request) = 0;
  // Inserts the approved text at the focus.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> typeTextIntoFocus(
      const Connection& connection, const BrowserPageTextInputRequest& request,
      const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) = 0;

  // A locator plan as the program wrote it: its own failures when it is not one.
  virtual std::expected<void, BrowserProgramFailure> validateLocatorPlan(const foundation::Json& plan) = 0;
  // The control the plan finds and its state, observed in a page session that ends by `deadline`.
  virtual std::expected<BrowserPageSetCheckedBinding, BrowserProgramFailure> observeCheckedControl(
      const Connection& connection, const BrowserPageSetCheckedRequest& request, Deadline deadline) = 0;
  // Changes the approved control to the requested state.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> performSetChecked(
      const Connection& connection, const BrowserPageSetCheckedRequest& request,
      const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) = 0;
  // The control was in the requested state when approved: finds it again, sends no input, and fails when
  // its state or frame changed since; the result says nothing was performed.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> confirmCheckedControl(
      const Connection& connection, const BrowserPageSetCheckedBinding& approved, Deadline deadline) = 0;
};

// Without the locator engine: each operation fails with browserMethodUnavailable naming its call.
class UnbuiltBrowserElementActions final : public BrowserElementActions {
 public:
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
};

}  // namespace browser_provider
