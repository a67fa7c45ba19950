#pragma once
// The frame-tree rules written once for any read-only tree that answers like foundation::Json (find,
// findString, ifString, ifArray, ifObject): the provider's decoded value, and the arena tree read straight
// from a result's text. Both readers then refuse and accept the same trees with the same failures.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider::frame_tree_walk {

inline BrowserProgramFailure frameTreeInvalid(std::string evidence) {
  return BrowserProgramFailure::pageSnapshotInvalid("Page.getFrameTree", std::move(evidence));
}

inline BrowserProgramFailure frameLimit(std::uint64_t maximum) {
  return BrowserProgramFailure::resourceLimit(BrowserProgramResource::pageVisibleTextFrames, maximum);
}

template <class Text>
bool isFrameIdentifier(const Text* text) {
  return text != nullptr && !text->empty() && text->size() <= kFrameIdentifierMaximumBytes &&
         std::string_view(*text).find('\0') == std::string_view::npos;
}

// The "frameTree" object of a Page.getFrameTree result.
template <class Node>
std::expected<const Node*, BrowserProgramFailure> frameTreeOf(const Node& result) {
  const auto* tree = result.find("frameTree");
  if (tree == nullptr || tree->ifObject() == nullptr) return std::unexpected(frameTreeInvalid("frame-tree-invalid"));
  return tree;
}

template <class Node>
std::expected<BrowserPageFrame, BrowserProgramFailure> parseFrame(const Node& node, bool isMain) {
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
    if (text == nullptr || text->size() > kFrameURLMaximumBytes ||
        std::string_view(*text).find('\0') != std::string_view::npos || (!text->empty() && text->front() != '#')) {
      return std::unexpected(frameTreeInvalid("frame-url-fragment-invalid"));
    }
    fragment = *text;
  }
  if (url->size() + fragment.size() > kFrameURLMaximumBytes) return std::unexpected(frameTreeInvalid("frame-url-oversized"));
  std::string joined;
  joined.reserve(url->size() + fragment.size());
  joined.append(std::string_view(*url)).append(fragment);
  return BrowserPageFrame{std::string(*id), std::string(*loader), std::move(joined), isMain};
}

// A node's "childFrames", when it has any.
template <class Node>
auto childFramesOf(const Node& node) -> std::expected<decltype(node.ifArray()), BrowserProgramFailure> {
  const auto* children = node.find("childFrames");
  if (children == nullptr) return nullptr;
  const auto* array = children->ifArray();
  if (array == nullptr || array->size() > kFrameMaximumChildren) {
    return std::unexpected(frameTreeInvalid("child-frames-invalid"));
  }
  return array;
}

// Every frame under `frameTree` in pre-order, without recursion, within the depth, frame and child limits.
template <class Node>
std::expected<std::vector<BrowserPageFrame>, BrowserProgramFailure> collectFrames(const Node& frameTree) {
  using Children = decltype(frameTree.ifArray());
  // The child lists still being walked, outermost first; each level is one deeper than its parent.
  struct Level {
    Children children;
    std::size_t next;
    std::size_t depth;
  };
  std::vector<BrowserPageFrame> frames;
  std::vector<Level> levels;
  const auto collect = [&](const Node& node, std::size_t depth) -> std::expected<void, BrowserProgramFailure> {
    if (depth > kFrameTreeMaximumDepth) return std::unexpected(frameLimit(kFrameTreeMaximumDepth));
    if (frames.size() >= kFrameTreeMaximumFrames) return std::unexpected(frameLimit(kFrameTreeMaximumFrames));
    auto frame = parseFrame(node, depth == 0);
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

}  // namespace browser_provider::frame_tree_walk
