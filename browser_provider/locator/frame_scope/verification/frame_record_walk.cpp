#include "browser_provider/locator/frame_scope/verification/frame_record_walk.hpp"

#include <set>

#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

bool isNonEmptyObject(const foundation::Json* value) {
  return value != nullptr && value->ifObject() != nullptr && !value->ifObject()->empty();
}

const std::string* nonEmptyString(const foundation::Json& object, std::string_view key) {
  const auto* text = object.findString(key);
  return text != nullptr && !text->empty() ? text : nullptr;
}

struct PendingNode {
  const foundation::Json* node;
  const std::string* expectedParent;  // none at the root
  std::size_t depth;
};

}  // namespace

std::expected<std::vector<BrowserLocatorFrameRecord>, Failure> findFrameRecords(const foundation::Json& frameTreeAnswer,
                                                                                std::string_view frameID) {
  std::vector<BrowserLocatorFrameRecord> matches;
  std::set<std::string, std::less<>> visited;
  // Nodes still to walk, the next one last: children are pushed in reverse, so the walk keeps tree order.
  std::vector<PendingNode> pending{{frameTreeAnswer.find("frameTree"), nullptr, 0}};
  while (!pending.empty()) {
    const auto [node, expectedParent, depth] = pending.back();
    pending.pop_back();
    if (!isNonEmptyObject(node) || depth >= kFrameRecordWalkDepthLimit)
      return staleFrameLocator("frame-locator-frame-tree-invalid");
    const auto* frame = node->find("frame");
    if (!isNonEmptyObject(frame)) return staleFrameLocator("frame-locator-frame-tree-invalid");
    const auto* id = nonEmptyString(*frame, "id");
    if (id == nullptr || !visited.insert(*id).second || visited.size() > kFrameRecordWalkMaximumFrames) {
      return staleFrameLocator("frame-locator-frame-tree-invalid");
    }
    const auto* loader = nonEmptyString(*frame, "loaderId");
    if (loader == nullptr) return staleFrameLocator("frame-locator-frame-tree-invalid");
    // A "parentId" of another type than a string says nothing.
    const auto* statedParent = frame->findString("parentId");
    std::optional<std::string> parent;
    if (expectedParent != nullptr) {
      if (statedParent != nullptr && *statedParent != *expectedParent)
        return staleFrameLocator("frame-locator-frame-parent-mismatch");
      parent = *expectedParent;
    } else if (statedParent != nullptr) {
      parent = *statedParent;
    }
    if (*id == frameID) matches.push_back({*loader, std::move(parent)});
    const auto* children = node->find("childFrames");
    if (children == nullptr) continue;
    const auto* array = children->ifArray();
    if (array == nullptr || array->size() > kFrameRecordWalkMaximumChildren) {
      return staleFrameLocator("frame-locator-frame-children-invalid");
    }
    for (auto child = array->rbegin(); child != array->rend(); ++child) pending.push_back({&*child, id, depth + 1});
  }
  return matches;
}

}  // namespace browser_provider
