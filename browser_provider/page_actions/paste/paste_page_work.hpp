#pragma once
// The page work of a paste inside a prepared page session: the main document is found and bound, the focus
// checked to be in a document the paste reaches, and the main frame proven unchanged before and after the
// paste script runs. The document's remote object is released whatever happens.
#include <expected>
#include <string>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::string_view kPasteMethod = "browser.page.paste";
// The longest page exception text a failed paste carries.
inline constexpr std::size_t kPasteExceptionMaximumCharacters = 4'096;

struct BrowserPagePasteRequest {
  BrowserPageTarget target;
  BrowserProgramJSONValue clipboardItems;  // as the virtual clipboard validated them
  bool richTextFallback = false;
};

// The result object {"status", "operation", "decisionRequired", "operationDigest"}. `dispatched` is set
// immediately before the paste command is sent, after the tab's page state was forgotten in `invocation`.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> pasteIntoFocusedElement(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPagePasteRequest& request, bool& dispatched,
    BrowserProgramInvocationContext& invocation, const std::string& operationDigest);

}  // namespace browser_provider
