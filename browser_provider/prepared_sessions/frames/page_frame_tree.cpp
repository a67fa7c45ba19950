#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

#include <string>
#include <string_view>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

Failure frameTreeInvalid(std::string evidence) {
  return Failure::pageSnapshotInvalid("Page.getFrameTree", std::move(evidence));
}

bool isFrameIdentifier(const std::string* text) {
  return text != nullptr && !text->empty() && text->size() <= kFrameIdentifierMaximumBytes &&
         text->find('\0') == std::string::npos;
}

// The "frameTree" object of a Page.getFrameTree result.
std::expected<const foundation::Json*, Failure> frameTreeOf(const BrowserProgramJSONValue& result) {
  const auto* tree = result.find("frameTree");
  if (tree == nullptr || tree->ifObject() == nullptr) return std::unexpected(frameTreeInvalid("frame-tree-invalid"));
  return tree;
}

// A node's "childFrames", when it has any.
std::expected<const foundation::JsonArray*, Failure> childFramesOf(const foundation::Json& node) {
  const auto* children = node.find("childFrames");
  if (children == nullptr) return nullptr;
  const auto* array = children->ifArray();
  if (array == nullptr || array->size() > kFrameMaximumChildren) {
    return std::unexpected(frameTreeInvalid("child-frames-invalid"));
  }
  return array;
}

Failure frameLimit(std::uint64_t maximum) {
  return Failure::resourceLimit(BrowserProgramResource::pageVisibleTextFrames, maximum);
}

}  // namespace

std::expected<BrowserPageFrame, Failure> parseBrowserPageFrame(const foundation::Json& node, bool isMain) {
  const auto* frame = node.find("frame");
  if (frame == nullptr || frame->ifObject() == nullptr) return std::unexpected(frameTreeInvalid("frame-invalid"));
  const auto* id = frame->findString("id");
  const auto* loader = frame->findString("loaderId");
  const auto* url = frame->findString("url");
  if (!isFrameIdentifier(id) || !isFrameIdentifier(loader) || url == nullptr || url->size() > kFrameURLMaximumBytes) {
    return std::unexpected(frameTreeInvalid("frame-invalid"));
  }
  std::string_view fragment;
  if (const auto* member = frame->find("urlFragment")) {
    const auto* text = member->ifString();
    if (text == nullptr || text->size() > kFrameURLMaximumBytes || text->find('\0') != std::string::npos ||
        (!text->empty() && text->front() != '#')) {
      return std::unexpected(frameTreeInvalid("frame-url-fragment-invalid"));
    }
    fragment = *text;
  }
  if (url->size() + fragment.size() > kFrameURLMaximumBytes) return std::unexpected(frameTreeInvalid("frame-url-oversized"));
  return BrowserPageFrame{*id, *loader, *url + std::string(fragment), isMain};
}

std::expected<std::vector<BrowserPageFrame>, Failure> collectBrowserPageFrames(const foundation::Json& frameTree) {
  // The child lists still being walked, outermost first; each level is one deeper than its parent.
  struct Level {
    const foundation::JsonArray* children;
    std::size_t next;
    std::size_t depth;
  };
  std::vector<BrowserPageFrame> frames;
  std::vector<Level> levels;
  const auto collect = [&](const foundation::Json& node, std::size_t depth) -> std::expected<void, Failure> {
    if (depth > kFrameTreeMaximumDepth) return std::unexpected(frameLimit(kFrameTreeMaximumDepth));
    if (frames.size() >= kFrameTreeMaximumFrames) return std::unexpected(frameLimit(kFrameTreeMaximumFrames));
    auto frame = parseBrowserPageFrame(node, depth == 0);
    if (!frame) return std::unexpected(std::move(frame.error()));
    frames.push_back(std::move(*frame));
    auto children = childFramesOf(node);
    if (!children) return std::unexpected(std::move(children.error()));
    if (*children != nullptr) levels.push_back({*children, 0, depth + 1});
    return {};
  };
  if (auto root = collect(frameTree, 0); !root) return std::unexpected(std::move(root.error()));
  while (!levels.empty()) {
    auto& level = levels.back();
    if (level.next == level.children->size()) {
      levels.pop_back();
      continue;
    }
    const auto& child = (*level.children)[level.next++];
    const auto depth = level.depth;  // `collect` may grow `levels`, moving `level`
    if (child.ifObject() == nullptr) return std::unexpected(frameTreeInvalid("child-frame-not-object"));
    if (auto collected = collect(child, depth); !collected) return std::unexpected(std::move(collected.error()));
  }
  return frames;
}

std::expected<BrowserPageMainFrame, Failure> fetchFrameTree(
    CorvaneZurireviDebuggerPageSession& session, std::optional<CorvaneZurireviDebuggerPageSession::TimePoint> deadline) {
  auto result = session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, deadline);
  if (!result) return std::unexpected(std::move(result.error()));
  auto tree = frameTreeOf(*result);
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto root = parseBrowserPageFrame(**tree, true);
  if (!root) return std::unexpected(std::move(root.error()));
  return root->document();
}

std::expected<std::vector<BrowserPageFrame>, Failure> fetchFrameList(CorvaneZurireviDebuggerPageSession& session) {
  auto result = session.sendCommand("Page.getFrameTree", foundation::JsonObject{});
  if (!result) return std::unexpected(std::move(result.error()));
  auto tree = frameTreeOf(*result);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return collectBrowserPageFrames(**tree);
}

}  // namespace browser_provider
