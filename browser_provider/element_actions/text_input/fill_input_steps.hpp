#pragma once
// The steps of a fill or type on its focused element object: the selection a replace makes, the focus a
// type keeps, the text sent as trusted input, and the check that the element holds the value afterwards.
// Failures once the text may have reached the page are outcome-unknown failures of the approval.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// One approved fill or type being carried out on its element object.
struct FillDispatch {
  CorvaneZurireviDebuggerPageSession& session;
  const BrowserPageFillBinding& fill;
  const BrowserProgramActionApprovalRequest& approval;
  const ElementObject& element;

  BrowserProgramFailure outcomeUnknown(std::string reason) const;
};

// Selects the whole content of the focused element, which must be of the approved kind.
std::expected<void, BrowserProgramFailure> selectFillContent(const FillDispatch& dispatch);
// The element still has focus in its frame, takes text and is of the approved kind.
std::expected<void, BrowserProgramFailure> verifyTypeFocus(const FillDispatch& dispatch);
// The value as inserted text, or, replacing with nothing, a Delete key press on the selection. Every
// failure is outcome-unknown: the input may have reached the page.
std::expected<void, BrowserProgramFailure> insertFillText(const FillDispatch& dispatch);
// After a replace: the element holds exactly the value, in the same document. A different value is
// valueVerificationFailed; anything else is outcome-unknown.
std::expected<void, BrowserProgramFailure> verifyFilledValue(const FillDispatch& dispatch);
// The element's frame scope, if any, still leads to live frames.
std::expected<void, BrowserProgramFailure> verifyFillFrame(const FillDispatch& dispatch);
// The tab's main frame still shows the element's document; `failure` when not.
std::expected<void, BrowserProgramFailure> verifyFillDocument(const FillDispatch& dispatch,
                                                              const BrowserProgramFailure& failure);

}  // namespace browser_provider
