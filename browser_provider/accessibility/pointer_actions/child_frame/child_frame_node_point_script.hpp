#pragma once
// The child-frame node's point (child_frame_node_point.js), compiled in: a function declaration for
// Runtime.callFunctionOn with the node as receiver. It scrolls the node into view, waits 50 ms for it to
// hold still and answers the centre of its visible part, which must hit the node itself.
#include <string_view>

namespace browser_provider {

std::string_view childFrameNodePointScript();

}  // namespace browser_provider
