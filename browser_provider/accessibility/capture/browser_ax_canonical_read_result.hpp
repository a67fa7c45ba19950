#pragma once
// One consistent reading of a tab's whole accessibility tree: the canonical capture, the frames it covers
// (depth-first, the top frame first), where each frame was read and which element owns it (the same order),
// and the tab it was asked for.
#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"
#include "browser_provider/accessibility/topology/browser_ax_capture_topology.hpp"
#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

struct BrowserAXCanonicalReadResult {
  BrowserAXCanonicalCapture capture;
  BrowserDOMCUAFrameTree frames;
  BrowserAXCaptureTopology topology;
  BrowserPageTarget target;
};

}  // namespace browser_provider
