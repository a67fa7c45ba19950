#pragma once
// What a canonical capture reads of one process of a tab: its frame tree (Page.getFrameTree) and its DOM
// snapshot (DOMSnapshot.captureSnapshot) with the frames the snapshot holds documents of. Every member a
// rule needs is checked against fixed limits; a violation is pageSnapshotInvalid
// ("browser.ax.canonical.capture", ...).
#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::size_t kAXCaptureFrameDepthLimit = 256;  // depths 0 to 255
inline constexpr std::size_t kAXCaptureMaximumFrames = 100'000;
inline constexpr std::size_t kAXCaptureMaximumChildren = 4'096;

using AXCaptureFrameIDs = std::set<std::string, std::less<>>;

// One node of a parsed frame tree; its parent is the one the walk expected, not the member it read.
struct AXCaptureFrame {
  std::string id;
  std::string loader;
  std::optional<std::string> parent;
  std::string url;
  std::vector<AXCaptureFrame> children;
};

BrowserProgramFailure canonicalCaptureFailure(std::string_view evidence);
inline std::unexpected<BrowserProgramFailure> refusedCapture(std::string_view evidence) {
  return std::unexpected(canonicalCaptureFailure(evidence));
}

// One frame-tree node and its children; `seen` collects the ids of the whole tree.
std::expected<AXCaptureFrame, BrowserProgramFailure> parseCaptureFrame(const foundation::Json& node,
                                                                       const std::optional<std::string>& expectedParent,
                                                                       std::size_t depth, AXCaptureFrameIDs& seen);

// The frame tree of the tab's process, or of the child target behind `flatSession`.
std::expected<AXCaptureFrame, BrowserProgramFailure> fetchCaptureFrameTree(
    CorvaneZurireviDebuggerPageSession& session, const std::optional<std::string>& flatSession,
    const std::optional<std::string>& expectedParent);

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> captureDOMSnapshot(
    CorvaneZurireviDebuggerPageSession& session, const std::optional<std::string>& flatSession);

// The frames the snapshot's documents belong to; a document naming no frame, or one named before, fails.
std::expected<AXCaptureFrameIDs, BrowserProgramFailure> snapshotDocumentFrames(const foundation::Json& snapshot);

}  // namespace browser_provider
