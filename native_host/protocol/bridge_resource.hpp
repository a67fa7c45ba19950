#pragma once
// The bounded resources the host names in its limit failures; the text of each is its case name.
#include "foundation/text/case_name.hpp"

namespace native_host {

FOUNDATION_NAMED_ENUM(CorvaneZurireviNativeHostBridgeResource, envelopeBytes, pendingRequests, queuedBytes, queuedFrames)

}  // namespace native_host
