#pragma once
// Starting the download of the media an approved element designates, given the element's remote object.
// A data: or blob: source is read by the page itself and handed to the extension's downloads interface as
// a data URL of at most 917,504 bytes; any other URL is fetched by the browser through a hidden download
// link clicked with a user gesture, which the call's pending download observation may intercept.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::size_t kMediaURLMaximumBytes = 32'768;
// The largest data URL handed to the extension.
inline constexpr std::int64_t kInlineMediaMaximumEncodedBytes = 917'504;
inline constexpr std::int64_t kMediaDownloadIDMaximum = 2'147'483'647;

// Attaches an inline download's id and data URL to the call's pending download observation.
using BindInlineMediaDownload =
    std::function<std::expected<void, BrowserProgramFailure>(std::int64_t downloadID, const std::string& dataURL)>;
// Makes the pending observation intercept the response for `url` loaded by `sourceDocument` in `route`.
using PrepareDirectMediaDownload = std::function<std::expected<void, BrowserProgramFailure>(
    const BrowserPageMainFrame& sourceDocument, const std::optional<std::string>& route, const std::string& url)>;

// What the step hands on from the call: its browser connection, which carries the extension's download
// request, and its download observation.
struct MediaDownloadHooks {
  PageSessionConnection& connection;
  BindInlineMediaDownload bindInlineDownload;
  // Empty when the call has no pending download observation.
  PrepareDirectMediaDownload prepareDirectDownload;
};

struct MediaDownloadTrigger {
  const BrowserPageActionElementBinding& binding;
  const BrowserPageLocatedElement& located;
  const BrowserProgramActionApprovalRequest& approval;
  BrowserProgramInvocationContext& invocation;
  const MediaDownloadHooks& hooks;
};

// Set true right before the download request or the trigger script is sent, so a later failure is an
// outcome the caller cannot know. The result is the empty object.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> triggerLocatorMediaDownload(
    CorvaneZurireviDebuggerPageSession& session, const MediaDownloadTrigger& trigger, const std::string& objectID,
    const std::optional<std::string>& route, bool& dispatched);

}  // namespace browser_provider
