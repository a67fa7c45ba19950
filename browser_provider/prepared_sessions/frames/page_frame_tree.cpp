#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

#include "browser_provider/prepared_sessions/frames/page_frame_tree_walk.hpp"

namespace browser_provider {

namespace {
using Failure = BrowserProgramFailure;

// Text the reader refuses is an answer of the wrong form, whichever rule it broke.
Failure failureOf(FrameTreeTextFailure failure) {
  if (auto* refused = std::get_if<BrowserProgramJSONDecodeFailure>(&failure)) {
    return frame_tree_walk::frameTreeInvalid(std::string(describe(*refused)));
  }
  return std::get<Failure>(std::move(failure));
}

}  // namespace

std::expected<BrowserPageFrame, Failure> parseBrowserPageFrame(const foundation::Json& node, bool isMain) {
  return frame_tree_walk::parseFrame(node, isMain);
}

std::expected<std::vector<BrowserPageFrame>, Failure> collectBrowserPageFrames(const foundation::Json& frameTree) {
  return frame_tree_walk::collectFrames(frameTree);
}

std::expected<BrowserPageMainFrame, Failure> fetchFrameTree(
    CorvaneZurireviDebuggerPageSession& session, std::optional<CorvaneZurireviDebuggerPageSession::TimePoint> deadline) {
  auto result = session.sendCommandForText("Page.getFrameTree", foundation::JsonObject{}, deadline);
  if (!result) return std::unexpected(std::move(result.error()));
  auto root = readBrowserPageMainFrame(result->text());
  if (!root) return std::unexpected(failureOf(std::move(root.error())));
  return root->document();
}

std::expected<std::vector<BrowserPageFrame>, Failure> fetchFrameList(CorvaneZurireviDebuggerPageSession& session) {
  auto result = session.sendCommandForText("Page.getFrameTree", foundation::JsonObject{});
  if (!result) return std::unexpected(std::move(result.error()));
  auto frames = readBrowserPageFrames(result->text());
  if (!frames) return std::unexpected(failureOf(std::move(frames.error())));
  return std::move(*frames);
}

}  // namespace browser_provider
