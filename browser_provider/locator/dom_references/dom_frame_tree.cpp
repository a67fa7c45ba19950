#include "browser_provider/locator/dom_references/dom_frame_tree.hpp"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

struct PendingNode {
  const foundation::Json* node;
  std::optional<std::string> parentID;
  std::size_t depth;
};

}  // namespace

Failure domCaptureFailure(std::string evidence) {
  return Failure::pageSnapshotInvalid("browser.page.domCUA", std::move(evidence));
}

std::string describedDOMCaptureFailure(const Failure& failure) {
  const auto evidence = failure.evidenceJSON();
  const auto* reason = evidence.findString("reason");
  return reason != nullptr && *reason != failure.code() ? failure.code() + " (" + *reason + ")" : failure.code();
}

std::expected<BrowserDOMCUAFrameTree, Failure> fetchDOMCUAFrameTree(CorvaneZurireviDebuggerPageSession& session) {
  auto answer = session.sendCommand("Page.getFrameTree", foundation::JsonObject{});
  if (!answer) return std::unexpected(std::move(answer.error()));
  return parseDOMCUAFrameTree(*answer);
}

std::expected<BrowserDOMCUAFrameTree, Failure> parseDOMCUAFrameTree(const foundation::Json& answer) {
  const auto* root = answer.find("frameTree");
  if (root == nullptr || root->ifObject() == nullptr) return std::unexpected(domCaptureFailure("frame-tree-invalid"));
  BrowserDOMCUAFrameTree tree;
  std::unordered_set<std::string> frameIDs;
  // Depth-first without recursion: children pushed in reverse so they come out in their order.
  std::vector<PendingNode> pending{{root, std::nullopt, 0}};
  while (!pending.empty()) {
    const auto [node, parentID, depth] = std::move(pending.back());
    pending.pop_back();
    if (node->ifObject() == nullptr || depth > kFrameTreeMaximumDepth ||
        tree.entries.size() >= kFrameTreeMaximumFrames) {
      return std::unexpected(domCaptureFailure("frame-tree-invalid"));
    }
    auto frame = parseBrowserPageFrame(*node, !parentID.has_value());
    if (!frame || !frameIDs.insert(frame->frameID).second) {
      return std::unexpected(domCaptureFailure("frame-tree-invalid"));
    }
    // A parent of another JSON type, or none, says nothing; a stated one must be the frame's position.
    const auto* reportedParent = node->find("frame")->findString("parentId");
    if (reportedParent != nullptr && (!parentID.has_value() || *reportedParent != *parentID)) {
      return std::unexpected(domCaptureFailure("frame-parent-mismatch"));
    }
    const auto* children = node->find("childFrames");
    if (children != nullptr &&
        (children->ifArray() == nullptr || children->ifArray()->size() > kFrameMaximumChildren)) {
      return std::unexpected(domCaptureFailure("frame-children-invalid"));
    }
    if (children != nullptr) {
      for (auto child = children->ifArray()->rbegin(); child != children->ifArray()->rend(); ++child) {
        pending.push_back({&*child, frame->frameID, depth + 1});
      }
    }
    tree.entries.push_back({std::move(*frame), parentID});
  }
  return tree;
}

}  // namespace browser_provider
