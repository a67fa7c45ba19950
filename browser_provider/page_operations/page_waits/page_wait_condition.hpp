#pragma once
// What "browser.page.waitFor" waits for: a load state of the document, a text that is (or is not) in or
// visible on the page, or an element of an earlier snapshot that is attached, detached, visible or hidden;
// and what the poll that satisfied it saw.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// Raw values are the case names.
FOUNDATION_NAMED_ENUM(BrowserPageLoadWaitState, load, domcontentloaded)
FOUNDATION_NAMED_ENUM(BrowserPageElementWaitState, attached, detached, visible, hidden)

inline constexpr std::size_t kPageWaitTextMaximumUTF16 = 1'024;

struct BrowserPageLoadWaitCondition {
  BrowserPageLoadWaitState state = BrowserPageLoadWaitState::load;
};
struct BrowserPageTextWaitCondition {
  std::string text;  // as the program wrote it, untrimmed
  BrowserPageElementWaitState state = BrowserPageElementWaitState::visible;
};
struct BrowserPageElementWaitCondition {
  std::string snapshotID;
  std::string elementReference;
  BrowserPageElementWaitState state = BrowserPageElementWaitState::visible;
};
using BrowserPageWaitCondition =
    std::variant<BrowserPageLoadWaitCondition, BrowserPageTextWaitCondition, BrowserPageElementWaitCondition>;

struct BrowserPageWaitMatch {
  std::string observedState;
  BrowserPageMainFrame frame;
  std::int64_t pollCount = 0;
  std::optional<std::string> triggeringEvent;
  std::optional<std::int64_t> sourceNodeCount;
  std::optional<std::int64_t> observedCharacters;
};

// The "condition" argument; refusals are workerProtocolViolation naming the condition kind that is wrong.
std::expected<BrowserPageWaitCondition, BrowserProgramFailure> decodePageWaitCondition(const foundation::Json& value);

// "kind" "load" or "text" or "element".
std::string_view pageWaitConditionKind(const BrowserPageWaitCondition& condition);
// The desired state's name.
std::string_view pageWaitDesiredState(const BrowserPageWaitCondition& condition);

foundation::Json pageWaitConditionJSON(const BrowserPageWaitCondition& condition);
// {"observedState", "document"} and, when present, "triggeringEvent", "sourceNodeCount", "observedCharacters".
foundation::Json pageWaitMatchJSON(const BrowserPageWaitMatch& match);

}  // namespace browser_provider
