#pragma once
// The DOM capture of a tab: its main frame and, depth first, every child frame whose owner shows, each in
// the capture's own isolated world, within budgets the frames share. It fails as a whole rather than give
// part of the page: a truncated child frame, a spent budget, a frame met twice, a child document in another
// renderer process or a frame tree that changed under it all end it with a failure. A main frame cut short
// ends the capture with that frame alone, its reasons kept.
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::size_t kDOMCUAMaximumFrames = 32;
inline constexpr std::int64_t kDOMCUAMaximumCharacters = 20'000;
inline constexpr std::int64_t kDOMCUAMaximumElements = 200;

// Shared by every level of one capture's descent.
struct BrowserDOMCUACaptureState {
  std::vector<BrowserDOMCUAFrameCapture> captures;
  std::set<std::string, std::less<>> visitedFrameIDs;
  std::int64_t charactersUsed = 0;
  std::int64_t elementsUsed = 0;
};

// Every captured frame, a frame before its children, the children in their owners' document order.
std::expected<std::vector<BrowserDOMCUAFrameCapture>, BrowserProgramFailure> captureDOMCUAFrames(
    CorvaneZurireviDebuggerPageSession& session);

// `frame` and, recursively, the child frames it shows through `requestedClip` (its own viewport when none).
std::expected<void, BrowserProgramFailure> captureDOMCUAFrame(
    const BrowserPageFrame& frame, std::vector<BrowserDOMCUAFramePathEntry> path,
    const std::optional<foundation::JsonObject>& requestedClip, BrowserDOMCUACaptureState& state,
    CorvaneZurireviDebuggerPageSession& session, const BrowserDOMCUAFrameTree& liveTree);

// The capture's world in `frameID`: the one chromium keeps for that name and document, so the references a
// capture leaves are there for the next call. Its execution context id.
std::expected<std::int64_t, BrowserProgramFailure> createDOMCUAWorld(CorvaneZurireviDebuggerPageSession& session,
                                                                     const std::string& frameID,
                                                                     const std::string& component);

// `expression` evaluated in that world, its value returned by value, silently and without a user gesture.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> evaluateInDOMCUAWorld(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t contextID, const std::string& expression);

}  // namespace browser_provider
