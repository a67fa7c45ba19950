#pragma once
// The frame recursion of a canonical capture: from the tab's top frame down through every owner element,
// beside it in the same snapshot (the same process) or through the flat session of the child target that
// renders it (another process). Each frame's document is handed to a reader once, in pre-order; the walk
// records where it was read and proves that every frame of every snapshot and frame tree was reached.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "browser_provider/accessibility/capture/capture_frame_tree.hpp"
#include "browser_provider/accessibility/topology/browser_ax_capture_topology.hpp"
#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"

namespace browser_provider {

// One frame as the walk reaches it: its document lives in `snapshot`, read through `flatSession` (none:
// the tab's own session).
struct AXCaptureFrameVisit {
  const AXCaptureFrame& frame;
  const BrowserAXSource& source;
  const std::optional<std::string>& flatSession;
  const foundation::Json& snapshot;
  std::optional<std::int64_t> ownerBackendNodeID;
};

using AXCaptureDocumentReader = std::function<std::expected<void, BrowserProgramFailure>(const AXCaptureFrameVisit&)>;

struct AXCaptureFrameWalk {
  BrowserAXCaptureTopology topology;
  BrowserDOMCUAFrameTree frames;  // the same frames in the same order
};

// Every frame of the session's tab, each handed to `readDocument` before its children.
std::expected<AXCaptureFrameWalk, BrowserProgramFailure> walkCaptureFrames(CorvaneZurireviDebuggerPageSession& session,
                                                                           const AXCaptureDocumentReader& readDocument);

}  // namespace browser_provider
