#pragma once
// A click, double click or wheel scroll at an element of an earlier DOM capture, named by its reference:
// the point resolved in the page session of the input, the click handed to the point clicker (which checks
// the document, dispatches and watches for the navigation) and the wheel to the derived point scroll, the
// result named after the DOM operation. Once the element may have been scrolled into view, any failure is an outcome
// the caller cannot know, marked so.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_click_producer.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

inline constexpr std::string_view kDOMClickMethod = "browser.page.domClick";
inline constexpr std::string_view kDOMScrollMethod = "browser.page.domScroll";

struct BrowserDOMCUAPointerRequest {
  // The call's arguments as the program passed them: {target, nodeID, clickCount} or
  // {target, nodeID, scrollX, scrollY}.
  foundation::JsonObject arguments;
  bool isClick = true;
  int clickCount = 1;
  double scrollX = 0;
  double scrollY = 0;
};

// The point clicker of the page operations: in a page session of its own it takes the click from the
// producer, checks it and the document, sends the mouse events (each after the event check) and answers
// the click result object.
using DOMReferencePointClicker = std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>(
    PageSessionConnection&, const foundation::Clock&, const BrowserPageTarget&, BrowserProgramInvocationContext&,
    const PointerClickEventCheck&, const PointerClickProducer&)>;

// The lowercase hexadecimal SHA-256 of the operation description's JSON text.
std::expected<std::string, BrowserProgramFailure> domPointerOperationDigest(const BrowserDOMCUAReference& reference,
                                                                            const BrowserDOMCUAPointerRequest& request);

std::expected<foundation::Json, BrowserProgramFailure> performDOMCUAPointerAction(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserDOMCUAReference& reference,
    const BrowserDOMCUAPointerRequest& request, BrowserProgramInvocationContext& invocationContext,
    const DOMReferencePointClicker& clicker);

}  // namespace browser_provider
