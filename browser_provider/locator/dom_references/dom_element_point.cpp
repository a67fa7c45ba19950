#include "browser_provider/locator/dom_references/dom_element_point.hpp"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "browser_provider/locator/dom_references/dom_frame_capture.hpp"
#include "browser_provider/locator/dom_references/dom_frame_tree.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"
#include "browser_provider/locator/frame_geometry/frame_point_projection.hpp"
#include "browser_provider/locator/page_scripts/dom/dom_point_script.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;
using Session = CorvaneZurireviDebuggerPageSession;

std::vector<BrowserDOMCUAFramePathEntry> pathOf(const BrowserDOMCUAReference& reference) {
  if (!reference.framePath.empty()) return reference.framePath;
  return {{reference.frameID, reference.loaderID, std::nullopt, std::nullopt, std::nullopt}};
}

bool positiveInteger(const Json* value) {
  return value != nullptr && value->ifInteger() != nullptr && *value->ifInteger() >= 1;
}

// The size outcome of the owner object `objectID`.
std::optional<Failure> ownerSizeFailure(Session& session, const std::string& objectID,
                                        std::optional<double> expectedWidth, std::optional<double> expectedHeight) {
  auto measured = session.sendCommand(
      "Runtime.callFunctionOn",
      JsonObject{{"objectId", objectID},
                 {"functionDeclaration", "function(){return {width:this.clientWidth,height:this.clientHeight};}"},
                 {"returnByValue", true},
                 {"silent", true}});
  if (!measured) return std::move(measured.error());
  const auto* result = measured->find("result");
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  if (measured->ifObject() == nullptr || measured->find("exceptionDetails") != nullptr || value == nullptr ||
      value->ifObject() == nullptr) {
    return domCaptureFailure("frame-client-size-changed");
  }
  const std::array<std::pair<std::string_view, std::optional<double>>, 2> expected{
      {{"width", expectedWidth}, {"height", expectedHeight}}};
  for (const auto& [name, size] : expected) {
    if (!size) continue;
    const auto actual = finiteJSONNumber(value->find(name));
    if (!actual || *actual != *size) return domCaptureFailure("frame-client-size-changed");
  }
  return std::nullopt;
}

std::expected<std::vector<double>, Failure> firstContentQuad(Session& session, std::int64_t backendNodeID) {
  auto quads = session.sendCommand("DOM.getContentQuads", JsonObject{{"backendNodeId", backendNodeID}});
  if (!quads) return std::unexpected(std::move(quads.error()));
  const auto* list = quads->find("quads");
  if (list == nullptr || list->ifArray() == nullptr || list->ifArray()->empty() ||
      list->ifArray()->front().ifArray() == nullptr) {
    return domCaptureFailed("frame-content-quad-missing");
  }
  std::vector<double> quad;
  for (const auto& corner : *list->ifArray()->front().ifArray()) {
    // Any number here; projectPointIntoFrame judges finiteness and magnitude.
    std::optional<double> number;
    if (const auto* real = corner.ifNumber()) number = *real;
    if (const auto* integer = corner.ifInteger()) number = static_cast<double>(*integer);
    if (const auto* whole = corner.ifUnsignedInteger()) number = static_cast<double>(*whole);
    if (!number) return domCaptureFailed("frame-content-quad-invalid");
    quad.push_back(*number);
  }
  return quad;
}

// From the viewport of `entry`'s frame into its parent's.
std::expected<BrowserLocatorFramePoint, Failure> outOfFrame(Session& session, const BrowserDOMCUAFramePathEntry& entry,
                                                           BrowserLocatorFramePoint point) {
  auto owner = session.sendCommand("DOM.getFrameOwner", JsonObject{{"frameId", entry.frameID}});
  if (!owner) return std::unexpected(std::move(owner.error()));
  const auto* backend = owner->find("backendNodeId");
  if (!positiveInteger(backend)) return domCaptureFailed("frame-owner-backend-node-invalid");
  const auto backendNodeID = *backend->ifInteger();
  auto described = session.sendCommand("DOM.describeNode",
                                       JsonObject{{"backendNodeId", backendNodeID}, {"depth", 1}, {"pierce", true}});
  if (!described) return std::unexpected(std::move(described.error()));
  const auto* node = described->find("node");
  const auto* frameID = node != nullptr ? node->findString("frameId") : nullptr;
  const auto* content = node != nullptr ? node->find("contentDocument") : nullptr;
  const auto* nodeType = content != nullptr ? content->find("nodeType") : nullptr;
  if (frameID == nullptr || *frameID != entry.frameID || nodeType == nullptr || *nodeType != Json(9)) {
    return domCaptureFailed("out-of-process-frame-routing-unsupported");
  }
  auto sized = verifyDOMCUAFrameOwnerClientSize(session, backendNodeID, entry.width, entry.height);
  if (!sized) return std::unexpected(std::move(sized.error()));
  auto quad = firstContentQuad(session, backendNodeID);
  if (!quad) return std::unexpected(std::move(quad.error()));
  return projectPointIntoFrame(entry.width, entry.height, *quad, point);
}

std::optional<double> boundedCoordinate(const Json* value) {
  const auto number = finiteJSONNumber(value);
  if (!number || std::abs(*number) > kFramePointMaximumMagnitude) return std::nullopt;
  return number;
}

}  // namespace

std::expected<BrowserPageMainFrame, Failure> verifyDOMCUAFramePath(Session& session,
                                                                   const BrowserDOMCUAReference& reference) {
  auto tree = fetchDOMCUAFrameTree(session);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const auto& root = tree->entries.front().frame;
  const auto path = pathOf(reference);
  if (path.front().frameID != root.frameID) return std::unexpected(Failure::documentChanged());
  for (const auto& entry : path) {
    const auto* live = findEntry(entry.frameID, *tree);
    if (live == nullptr || live->frame.loaderID != entry.loaderID || live->parentID != entry.parentID) {
      return std::unexpected(Failure::documentChanged());
    }
  }
  return root.document();
}

std::expected<void, Failure> checkDOMCUAFramePath(Session& session, const BrowserDOMCUAReference& reference) {
  auto verified = verifyDOMCUAFramePath(session, reference);
  if (!verified) return std::unexpected(std::move(verified.error()));
  return {};
}

std::expected<std::string, Failure> makeDOMCUAPointScript(const BrowserDOMCUAReference& reference) {
  const auto localReference = encodedData(Json(reference.localReference));
  const auto viewport = encodedData(Json(reference.viewport));
  if (!localReference || !viewport) {
    return std::unexpected(Failure::pageSnapshotInvalid("browser.page.domCUA", "point-script-encoding-failed"));
  }
  return "(" + std::string(domPointScript()) + ")(" + *localReference + ", " + *viewport + ")";
}

std::expected<void, Failure> verifyDOMCUAFrameOwnerClientSize(Session& session, std::int64_t backendNodeID,
                                                              std::optional<double> expectedWidth,
                                                              std::optional<double> expectedHeight) {
  auto resolved = session.sendCommand("DOM.resolveNode", JsonObject{{"backendNodeId", backendNodeID}});
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const auto* object = resolved->find("object");
  const auto* objectID = object != nullptr ? object->findString("objectId") : nullptr;
  if (objectID == nullptr) return domCaptureFailed("frame-owner-object-invalid");
  auto sizeFailure = ownerSizeFailure(session, *objectID, expectedWidth, expectedHeight);
  std::optional<Failure> releaseFailure;
  auto released = session.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", *objectID}});
  if (!released) {
    releaseFailure = std::move(released.error());
  } else if (released->ifObject() == nullptr || !released->ifObject()->empty()) {
    releaseFailure = domCaptureFailure("frame-owner-release-ack-invalid");
  }
  if (sizeFailure && releaseFailure) {
    return domCaptureFailed("frame-owner-size-failed: " + describedDOMCaptureFailure(*sizeFailure) +
                      "; cleanup-failed: " + describedDOMCaptureFailure(*releaseFailure));
  }
  if (sizeFailure) return std::unexpected(std::move(*sizeFailure));
  if (releaseFailure) return std::unexpected(std::move(*releaseFailure));
  return {};
}

std::expected<BrowserDOMCUAResolvedPoint, Failure> resolveDOMCUAElementPoint(
    Session& session, const BrowserDOMCUAReference& reference, const std::string& method, bool& pageMayHaveScrolled,
    BrowserProgramInvocationContext& invocationContext) {
  auto before = verifyDOMCUAFramePath(session, reference);
  if (!before) return std::unexpected(std::move(before.error()));
  auto context = createDOMCUAWorld(session, reference.frameID, method);
  if (!context) return std::unexpected(std::move(context.error()));
  auto script = makeDOMCUAPointScript(reference);
  if (!script) return std::unexpected(std::move(script.error()));
  pageMayHaveScrolled = true;
  invocationContext.invalidatePageState(reference.target);
  auto answer = evaluateInDOMCUAWorld(session, *context, *script);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* result = answer->find("result");
  const auto* value = result != nullptr && result->ifObject() != nullptr ? result->find("value") : nullptr;
  if (answer->ifObject() == nullptr || answer->find("exceptionDetails") != nullptr || value == nullptr ||
      value->ifObject() == nullptr) {
    return std::unexpected(Failure::pageSnapshotInvalid(method, "node-resolution-invalid-or-exception"));
  }
  const auto& members = *value->ifObject();
  if (members.size() == 1 && value->find("removed") != nullptr && *value->find("removed") == Json(true)) {
    pageMayHaveScrolled = false;
    return std::unexpected(Failure::stalePageReference("DOM node is detached or missing"));
  }
  const auto x = boundedCoordinate(value->find("x"));
  const auto y = boundedCoordinate(value->find("y"));
  if (members.size() != 2 || !x || !y) {
    return std::unexpected(Failure::stalePageReference("DOM node has no current clipped geometry after scroll"));
  }
  BrowserLocatorFramePoint point{*x, *y};
  const auto path = pathOf(reference);
  for (std::size_t index = path.size() - 1; index >= 1; --index) {
    auto outward = outOfFrame(session, path[index], point);
    if (!outward) return std::unexpected(std::move(outward.error()));
    point = *outward;
  }
  auto after = verifyDOMCUAFramePath(session, reference);
  if (!after) return std::unexpected(std::move(after.error()));
  if (!(*after == *before)) return std::unexpected(Failure::documentChanged());
  return BrowserDOMCUAResolvedPoint{std::move(*after), point.x, point.y};
}

}  // namespace browser_provider
