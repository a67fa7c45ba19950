#pragma once
// One locator evaluation: which tab, the plans, the operation and its values. It becomes one page script
// run in the locator's isolated world of a frame; every value reaches the page as inert JSON. Chromium
// reports what the script throws as "Uncaught (in promise) Error: <message>"; a DOMException (a selector
// the browser refuses) reaches the text as "Uncaught (in promise)" alone.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/locator/plan/browser_locator_plan.hpp"
// The tab's identity, as the page session that evaluates the request names it.
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// What the page script does with the elements found; "resolve" is the element resolution's own.
FOUNDATION_NAMED_ENUM(BrowserLocatorOperation, count, allTextContents, textContent, innerText, getAttribute, isVisible,
                      isEnabled, evaluate, evaluateAll, readAll, waitFor, pageEvaluate, resolve)

// The state "waitFor" asks about.
FOUNDATION_NAMED_ENUM(BrowserLocatorWaitState, attached, detached, visible, hidden)

struct BrowserLocatorExecutionRequest {
  BrowserPageTarget target;
  // Absent only for "pageEvaluate".
  std::optional<BrowserLocatorPlan> plan;
  // Queried below each element for "readAll".
  std::optional<BrowserLocatorPlan> relativePlan;
  std::optional<BrowserLocatorWaitState> state;
  BrowserLocatorOperation operation = BrowserLocatorOperation::count;
  // The attribute of "getAttribute".
  std::optional<std::string> name;
  // The user function of "pageEvaluate", "evaluate" and "evaluateAll".
  std::optional<std::string> script;
  BrowserProgramJSONValue argument;
  std::int64_t timeoutMilliseconds = 0;

  // The page script, with the role services for every operation but "pageEvaluate". The values are
  // inserted in one pass over the template, so a text inside them that looks like a placeholder stays as
  // it is. Fails when a value holds a number JSON cannot write.
  std::expected<std::string, BrowserProgramFailure> pageExpression() const;

  friend bool operator==(const BrowserLocatorExecutionRequest&, const BrowserLocatorExecutionRequest&) = default;
};

}  // namespace browser_provider
