#pragma once
// The mouse events of one element click or double click, sent to the tab through the DevTools input
// domain without activating it. From the first event on, input may reach the page: every failure is then
// reported as an outcome the program cannot know, unless it already says so or the program was cancelled.
#include <expected>
#include <functional>
#include <string>

#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The approved call a click belongs to, as its failures name it once input may have landed: the approval
// request's method and operation digest, and the tab's JSON form.
struct ApprovedClickCall {
  std::string method;
  std::string operationDigest;
  BrowserProgramJSONValue target;
};

// Run before the opening move and before each press (a frame-scoped click re-checks its frames there).
using ClickBeforeEventCheck = std::function<std::expected<void, BrowserProgramFailure>()>;

// Click count 1 sends move, press, release; any other count sends the double-click sequence of five
// events. `beforeEvent` may be empty. The first failure ends the sequence.
std::expected<void, BrowserProgramFailure> dispatchMouseClick(CorvaneZurireviDebuggerPageSession& session,
                                                              const ApprovedClickCall& call, int clickCount,
                                                              const ClickBeforeEventCheck& beforeEvent,
                                                              BrowserPageClickPoint point);

}  // namespace browser_provider
