#pragma once
// page.domState: the interactive elements of a tab's reachable frames, each with the DOM node id the DOM
// click and scroll calls accept, and their state text. The capture itself is the locator engine's, run
// by the caller in a page session of its own; this side numbers what it found and builds the answer.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_reference_store.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

using BrowserDOMElementCapture =
    std::function<std::expected<std::vector<BrowserDOMCUAFrameCapture>, BrowserProgramFailure>()>;

// The key's earlier ids stop resolving before `capture` runs: after a failed capture none resolves until
// the next read succeeds.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readDOMState(const BrowserDOMElementCapture& capture,
                                                                           const BrowserPageTarget& target,
                                                                           const std::string& sessionID,
                                                                           BrowserDOMCUAReferenceStore& store);

}  // namespace browser_provider
