#pragma once
// Whether a stored frame scope still describes the live page: the same main frame, each frame still there
// with the same document and parent in its target's frame tree, and each owner element still the same node
// owning that frame. A changed identity is `documentChanged`; a malformed answer or a missing owner is a
// stale reference with a reason beginning "frame-locator-". Nothing is retried.
#include <cstdint>
#include <expected>
#include <string>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/locator/frame_scope/verification/frame_record_walk.hpp"

namespace browser_provider {

// One tab-wide frame tree read, then per entry its route, its frame record and, for an owned frame, its owner.
std::expected<void, BrowserProgramFailure> resolveTargetFrame(CorvaneZurireviDebuggerPageSession& session,
                                                              const BrowserLocatorFrameScope& scope);

// The one record of `frameID` in the frame tree that `route` reports.
std::expected<BrowserLocatorFrameRecord, BrowserProgramFailure> lookupFrameRecord(
    CorvaneZurireviDebuggerPageSession& session, const std::string& frameID, const BrowserLocatorFrameRoute& route);

// The owner element `ownerBackendNodeID` in the parent's document still owns `entry`'s frame. The backend node
// id of the owner's content document, or 0 when the frame is the first one of an out-of-process target (its
// document lives in that target, not beside the owner).
std::expected<std::int64_t, BrowserProgramFailure> verifyOwner(CorvaneZurireviDebuggerPageSession& session,
                                                               const BrowserLocatorFrameScope::Entry& entry,
                                                               std::int64_t ownerBackendNodeID,
                                                               const BrowserLocatorFrameScope& scope);

}  // namespace browser_provider
