#pragma once
// The arguments of "browser.dialog.respond" and what an answer may carry for each kind of dialog.
#include <cstddef>
#include <expected>

#include "browser_provider/page_events/dialog/browser_dialog_model.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline constexpr std::size_t kDialogPromptTextMaximumBytes = 16'384;

// {"target", "dialogId", "action"} and an optional "promptText": the dialog id a lower-case UUID, the
// action "accept" or "dismiss", the prompt text a string of at most 16 KiB.
std::expected<BrowserDialogResponseRequest, BrowserProgramFailure> decodeDialogResponseRequest(
    const foundation::Json& arguments);

// The request's target is the handle's; alerts and beforeunload only dismiss, confirms take no text, a
// prompt takes text only to accept it, and must then have it.
std::expected<void, BrowserProgramFailure> checkDialogResponseRules(const BrowserDialogResponseRequest& request,
                                                                    const BrowserActiveDialogHandle& handle);

}  // namespace browser_provider
