#pragma once
// The approval request of a response to an open JavaScript dialog ("browser.dialog.respond"). Accepting
// is put to the user; a dismissal is not, but its request travels with the call to its execution all the
// same, so the call performed is the call described.
#include <string_view>

#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_events/dialog/browser_dialog_model.hpp"

namespace browser_provider {

// `arguments` are the call's arguments exactly as the program passed them; only the action and the prompt
// text of `response` are read, the dialog is the binding the response was bound to. Fails only when the
// digest's object cannot be encoded.
BrowserProgramActionApprovalBuild makeDialogResponseApprovalRequest(const BrowserDialogResponseRequest& response,
                                                                    const BrowserDialogBinding& dialog,
                                                                    const BrowserProgramJSONValue& arguments,
                                                                    std::string_view programSubcallID);

// A prompt response as the presentation previews it: tab, line feed, carriage return and backslash escaped
// with a backslash, other C0 controls and DEL as \xHH (upper-case), then bounded as a presentation text.
ApprovalPresentationText escapedPresentationText(std::string_view text);

}  // namespace browser_provider
