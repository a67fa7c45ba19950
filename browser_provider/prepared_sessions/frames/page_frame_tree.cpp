#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

#include "browser_provider/prepared_sessions/frames/page_frame_tree_walk.hpp"

namespace browser_provider {

namespace {
using Failure = BrowserProgramFailure;
}  // namespace

std::expected<BrowserPageFrame, Failure> parseBrowserPageFrame(const foundation::Json& node, bool isMain) {
  return frame_tree_walk::parseFrame(node, isMain);
}

std::expected<std::vector<BrowserPageFrame>, Failure> collectBrowserPageFrames(const foundation::Json& frameTree) {
  return frame_tree_walk::collectFrames(frameTree);
}

std::expected<BrowserPageMainFrame, Failure> fetchFrameTree(
    CorvaneZurireviDebuggerPageSession& session, std::optional<CorvaneZurireviDebuggerPageSession::TimePoint> deadline) {
  auto result = session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, deadline);
  if (!result) return std::unexpected(std::move(result.error()));
  auto tree = frame_tree_walk::frameTreeOf<foundation::Json>(*result);
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto root = parseBrowserPageFrame(**tree, true);
  if (!root) return std::unexpected(std::move(root.error()));
  return root->document();
}

std::expected<std::vector<BrowserPageFrame>, Failure> fetchFrameList(CorvaneZurireviDebuggerPageSession& session) {
  auto result = session.sendCommand("Page.getFrameTree", foundation::JsonObject{});
  if (!result) return std::unexpected(std::move(result.error()));
  auto tree = frame_tree_walk::frameTreeOf<foundation::Json>(*result);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return collectBrowserPageFrames(**tree);
}

}  // namespace browser_provider
