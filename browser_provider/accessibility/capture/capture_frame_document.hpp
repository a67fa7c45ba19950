#pragma once
// The canonical document of one captured frame: its full accessibility tree, the DOM facts of its
// non-ignored nodes from its process's snapshot, and the normalized node list.
#include <expected>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_model.hpp"
#include "browser_provider/accessibility/capture/capture_frame_walk.hpp"

namespace browser_provider {

std::expected<BrowserAXCanonicalDocument, BrowserProgramFailure> readCaptureFrameDocument(
    CorvaneZurireviDebuggerPageSession& session, const AXCaptureFrameVisit& visit);

}  // namespace browser_provider
