#pragma once
// One poll of a page wait: a short probe that only reads the page, run in an isolated world created for
// that poll (load and text) or on the element's own remote object, between two reads of the main-frame
// document. A load or text poll during which the document changed saw nothing.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/page_state/element_binding/browser_page_element_wait_reference.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::string_view kPageWaitLoadWorld = "corvane-talvo-page-wait-load-v1";
inline constexpr std::string_view kPageWaitTextWorld = "corvane-talvo-page-wait-text-v1";
inline constexpr std::int64_t kPageWaitTextNodeBudget = 100'000;
inline constexpr std::int64_t kPageWaitTextCharacterBudget = 1'000'000;

struct BrowserPageLoadObservation {
  std::string readyState;
  BrowserPageMainFrame frame;
};

struct BrowserPageTextObservation {
  bool attachedMatch = false;
  bool visibleMatch = false;
  std::int64_t sourceNodeCount = 0;
  std::int64_t observedCharacters = 0;
  bool complete = false;
  BrowserPageMainFrame frame;
};

struct BrowserPageElementObservation {
  bool connected = false;
  bool visible = false;
  BrowserPageMainFrame frame;
};

// A fresh isolated world in `frameID`; its execution context id.
std::expected<std::int64_t, BrowserProgramFailure> createPageWaitIsolatedWorld(
    CorvaneZurireviDebuggerPageSession& session, const std::string& frameID, std::string_view worldName);

// The object a probe returned by value; anything else is `label` + "-runtime-result-invalid".
std::expected<foundation::JsonObject, BrowserProgramFailure> decodeRuntimeObjectValue(
    const BrowserProgramJSONValue& response, std::string_view label);

// The text probe for `text`: one strict-mode expression, the text passed as a JSON string literal.
std::string pageWaitTextProbeScript(const std::string& text);

std::expected<std::optional<BrowserPageLoadObservation>, BrowserProgramFailure> observePageLoad(
    CorvaneZurireviDebuggerPageSession& session);
std::expected<std::optional<BrowserPageTextObservation>, BrowserProgramFailure> observePageText(
    CorvaneZurireviDebuggerPageSession& session, const std::string& text);
// A changed document is a stale reference: the snapshot element is gone with it.
std::expected<BrowserPageElementObservation, BrowserProgramFailure> observeElementState(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageElementWaitReference& reference);

}  // namespace browser_provider
