#pragma once
// The targets and arguments of the calls that name a browser connection or one of its tabs, and the
// navigation calls' arguments. Every refusal is a workerProtocolViolation with a fixed message naming
// the operation, decided before anything is sent to the browser.
#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// Chrome's tab and window ids run from 1 to this.
inline constexpr std::int64_t kChromeIdentifierMaximum = 2'147'483'647;

// Not empty, at most 1,024 user-perceived characters, no NUL.
bool isValidBrowserIdentifier(std::string_view text);

// A JSON integer from 1 to 2,147,483,647; else `key` + " must be a positive Chrome identifier".
std::expected<std::int64_t, BrowserProgramFailure> requirePositiveChromeIdentifier(const foundation::Json& value,
                                                                                   std::string_view key);

// {"browserInstanceId", "connectionId", "tabId"} exactly; else `operation` + " target arguments invalid"
// (or the tab id's message).
std::expected<BrowserPageTarget, BrowserProgramFailure> decodePageTarget(const foundation::Json& value,
                                                                         std::string_view operation);

// "browserInstanceId" and "connectionId", and no key besides them and `furtherKeys`, which the caller
// decodes; else "browser connection target arguments invalid".
std::expected<BrowserConnectionBrokerTarget, BrowserProgramFailure> decodeConnectionTarget(
    const foundation::Json& arguments, const std::set<std::string, std::less<>>& furtherKeys = {});

struct BrowserPageNavigationRequest {
  BrowserPageTarget target;
  std::string url;  // as the program wrote it
  friend bool operator==(const BrowserPageNavigationRequest&, const BrowserPageNavigationRequest&) = default;
};

// The one refusal of a URL "browser.page.navigate" does not take.
extern const std::string_view kNavigateURLMessage;

// {"target", "url"}: a plain absolute HTTP(S) URL of at most 32,768 bytes without controls, format
// characters or credentials; then the target ("page.navigate").
std::expected<BrowserPageNavigationRequest, BrowserProgramFailure> decodeNavigateArguments(
    const foundation::Json& arguments);

// {"target"} exactly for "browser.page.back" (forward false) or "browser.page.forward".
std::expected<BrowserPageTarget, BrowserProgramFailure> decodeHistoryMoveArguments(const foundation::Json& arguments,
                                                                                   bool forward);

struct BrowserPageInspectArguments {
  BrowserPageTarget target;
  bool disableDiffing = false;
};

// "target" and an optional boolean "disableDiffing".
std::expected<BrowserPageInspectArguments, BrowserProgramFailure> decodePageInspectArguments(
    const foundation::Json& arguments);

// Whether `value` is an object without members: what the calls without arguments take.
bool isEmptyArgumentObject(const foundation::Json& value);

}  // namespace browser_provider
