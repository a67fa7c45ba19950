#pragma once
// Typing at the focus of a tab, which the page operations carry out: the locator engine hands the service's
// typing calls to it over the call's page sessions. The provider's entry attaches the one it builds, so
// the engine never reaches into the operations itself.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

class FocusTextTyping {
 public:
  virtual ~FocusTextTyping() = default;
  // While the approval is prepared: the request bound to the document the tab shows now.
  virtual std::expected<BrowserPageTextInputBinding, BrowserProgramFailure> readTextInputBinding(
      PageSessionConnection& connection, const foundation::Clock& clock,
      const BrowserPageTextInputRequest& request) = 0;
  // The approved text inserted; the result object.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> typeTextIntoFocus(
      PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTextInputRequest& request,
      const BrowserProgramActionApprovalRequest& approved, BrowserProgramInvocationContext& invocation) = 0;
};

}  // namespace browser_provider
