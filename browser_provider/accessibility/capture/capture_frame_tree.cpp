#include "browser_provider/accessibility/capture/capture_frame_tree.hpp"

#include <utility>

namespace browser_provider {

namespace {

const std::string* nonEmptyString(const foundation::Json* value) {
  const auto* text = value != nullptr ? value->ifString() : nullptr;
  return text != nullptr && !text->empty() ? text : nullptr;
}

}  // namespace

BrowserProgramFailure canonicalCaptureFailure(std::string_view evidence) {
  return BrowserProgramFailure::pageSnapshotInvalid("browser.ax.canonical.capture", std::string(evidence));
}

std::expected<AXCaptureFrame, BrowserProgramFailure> parseCaptureFrame(const foundation::Json& node,
                                                                       const std::optional<std::string>& expectedParent,
                                                                       std::size_t depth, AXCaptureFrameIDs& seen) {
  const auto* object = node.ifObject();
  if (object == nullptr || object->empty() || depth >= kAXCaptureFrameDepthLimit)
    return refusedCapture("frame-tree-invalid");
  const auto* frame = node.find("frame");
  if (frame == nullptr || frame->ifObject() == nullptr) return refusedCapture("frame-tree-invalid");
  const auto* id = nonEmptyString(frame->find("id"));
  const auto* loader = nonEmptyString(frame->find("loaderId"));
  const auto* url = frame->find("url");
  if (id == nullptr || !seen.insert(*id).second || seen.size() > kAXCaptureMaximumFrames || loader == nullptr ||
      url == nullptr || url->ifString() == nullptr) {
    return refusedCapture("frame-tree-invalid");
  }
  if (const auto* parent = frame->find("parentId"); parent != nullptr && parent->ifString() != nullptr) {
    if (*parent->ifString() != expectedParent) return refusedCapture("frame-parent-invalid");
  }
  AXCaptureFrame parsed{*id, *loader, expectedParent, *url->ifString(), {}};
  if (const auto* children = node.find("childFrames"); children != nullptr) {
    if (children->ifArray() == nullptr || children->ifArray()->size() > kAXCaptureMaximumChildren) {
      return refusedCapture("frame-children-invalid");
    }
    parsed.children.reserve(children->ifArray()->size());
    for (const auto& child : *children->ifArray()) {
      auto parsedChild = parseCaptureFrame(child, parsed.id, depth + 1, seen);
      if (!parsedChild) return parsedChild;
      parsed.children.push_back(std::move(*parsedChild));
    }
  }
  return parsed;
}

std::expected<AXCaptureFrame, BrowserProgramFailure> fetchCaptureFrameTree(
    CorvaneZurireviDebuggerPageSession& session, const std::optional<std::string>& flatSession,
    const std::optional<std::string>& expectedParent) {
  auto answer = session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, std::nullopt, {}, flatSession);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* tree = answer->ifObject() != nullptr ? answer->find("frameTree") : nullptr;
  if (tree == nullptr) return refusedCapture("frame-tree-invalid");
  AXCaptureFrameIDs seen;
  return parseCaptureFrame(*tree, expectedParent, 0, seen);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> captureDOMSnapshot(
    CorvaneZurireviDebuggerPageSession& session, const std::optional<std::string>& flatSession) {
  return session.sendCommand(
      "DOMSnapshot.captureSnapshot",
      foundation::JsonObject{
          {"computedStyles", foundation::JsonArray{}}, {"includeDOMRects", false}, {"includePaintOrder", false}},
      std::nullopt, {}, flatSession);
}

std::expected<AXCaptureFrameIDs, BrowserProgramFailure> snapshotDocumentFrames(const foundation::Json& snapshot) {
  const auto* object = snapshot.ifObject();
  const auto* strings = object != nullptr && !object->empty() ? snapshot.find("strings") : nullptr;
  const auto* documents = object != nullptr && !object->empty() ? snapshot.find("documents") : nullptr;
  if (strings == nullptr || strings->ifArray() == nullptr || documents == nullptr || documents->ifArray() == nullptr) {
    return refusedCapture("dom-snapshot-shape-invalid");
  }
  const auto& table = *strings->ifArray();
  AXCaptureFrameIDs frames;
  for (const auto& document : *documents->ifArray()) {
    const auto* index = document.ifObject() != nullptr ? document.find("frameId") : nullptr;
    const auto position = index != nullptr ? integerValue(*index) : std::nullopt;
    if (!position || *position < 0 || static_cast<std::size_t>(*position) >= table.size()) {
      return refusedCapture("dom-frame-identity-invalid");
    }
    const auto* frame = nonEmptyString(&table[static_cast<std::size_t>(*position)]);
    if (frame == nullptr || !frames.insert(*frame).second) return refusedCapture("dom-frame-identity-invalid");
  }
  return frames;
}

}  // namespace browser_provider
