#include "browser_provider/locator/dom_references/dom_frame_capture.hpp"

#include <utility>

#include "browser_provider/locator/dom_references/dom_frame_tree.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"
#include "browser_provider/locator/frame_geometry/frame_visible_rectangle.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/visible_text/visible_text_expression.hpp"
#include "browser_provider/visible_text/visible_text_projector.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

bool budgetSpent(const BrowserDOMCUACaptureState& state) {
  return state.captures.size() >= kDOMCUAMaximumFrames || state.charactersUsed >= kDOMCUAMaximumCharacters ||
         state.elementsUsed >= kDOMCUAMaximumElements;
}

std::optional<double> positiveSize(const Json& size, std::string_view name) {
  const auto value = finiteJSONNumber(size.find(name));
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

struct FrameOwner {
  std::string frameID;
};

// The owner element `localRef` named, described; the remote object is released whatever happened.
std::expected<FrameOwner, Failure> describeOwner(CorvaneZurireviDebuggerPageSession& session, std::int64_t contextID,
                                                 const std::string& localRef, const BrowserDOMCUAFrameTree& tree,
                                                 const std::string& currentFrameID) {
  auto found = session.sendCommand(
      "Runtime.evaluate",
      JsonObject{{"expression", "globalThis.__corvane_talvo_dom_cua_state_v1?.refToElement.get(" +
                                    encodedData(Json(localRef)).value_or("null") + ") ?? null"},
                 {"contextId", contextID},
                 {"returnByValue", false}});
  if (!found) return std::unexpected(std::move(found.error()));
  const auto* result = found->find("result");
  const auto* objectID = result != nullptr ? result->findString("objectId") : nullptr;
  if (found->ifObject() == nullptr || found->find("exceptionDetails") != nullptr || objectID == nullptr) {
    return domCaptureFailed("frame-element-reference-stale");
  }
  auto described =
      session.sendCommand("DOM.describeNode", JsonObject{{"objectId", *objectID}, {"depth", 1}, {"pierce", true}});
  auto released = releaseFrameObject(session, *objectID);
  if (!described && !released) {
    return std::unexpected(domCaptureFailure("frame-describe-failed: " + describedDOMCaptureFailure(described.error()) +
                                             "; cleanup-failed: " + describedDOMCaptureFailure(released.error())));
  }
  if (!described) return std::unexpected(std::move(described.error()));
  if (!released) return std::unexpected(std::move(released.error()));
  const auto* node = described->find("node");
  const auto* frameID = node != nullptr ? node->findString("frameId") : nullptr;
  const auto* entry = frameID != nullptr ? findEntry(*frameID, tree) : nullptr;
  // A document in another renderer process is no node of this one, and the tab's own frame tree does not
  // list its frame either: an owner of such a frame is told apart from an owner of no known frame.
  const auto* content = node != nullptr ? node->find("contentDocument") : nullptr;
  const auto* nodeType = content != nullptr ? content->find("nodeType") : nullptr;
  const auto* backend = content != nullptr ? content->find("backendNodeId") : nullptr;
  const bool inProcess = nodeType != nullptr && *nodeType == Json(9) && backend != nullptr &&
                         backend->ifInteger() != nullptr && *backend->ifInteger() >= 1;
  if (entry == nullptr && frameID != nullptr && content == nullptr) {
    return domCaptureFailed("out-of-process-frame-routing-unsupported");
  }
  if (entry == nullptr || entry->parentID != currentFrameID) return domCaptureFailed("frame-owner-identity-invalid");
  if (!inProcess) return domCaptureFailed("out-of-process-frame-routing-unsupported");
  return FrameOwner{*frameID};
}

}  // namespace

std::expected<std::int64_t, Failure> createDOMCUAWorld(CorvaneZurireviDebuggerPageSession& session,
                                                       const std::string& frameID, const std::string& component) {
  auto world = session.sendCommand(
      "Page.createIsolatedWorld",
      JsonObject{{"frameId", frameID},
                 {"worldName", std::string(kElementStateWorldName)},
                 {"grantUniveralAccess", false}});
  if (!world) return std::unexpected(std::move(world.error()));
  const auto* context = world->find("executionContextId");
  if (context != nullptr && context->ifInteger() != nullptr && *context->ifInteger() >= 1) return *context->ifInteger();
  if (context != nullptr && context->ifUnsignedInteger() != nullptr) {
    return static_cast<std::int64_t>(*context->ifUnsignedInteger());
  }
  return std::unexpected(Failure::pageSnapshotInvalid(component, "isolated-world-context-invalid"));
}

std::expected<BrowserProgramJSONValue, Failure> evaluateInDOMCUAWorld(CorvaneZurireviDebuggerPageSession& session,
                                                                     std::int64_t contextID,
                                                                     const std::string& expression) {
  return session.sendCommand("Runtime.evaluate", JsonObject{{"expression", expression},
                                                            {"contextId", contextID},
                                                            {"returnByValue", true},
                                                            {"awaitPromise", false},
                                                            {"includeCommandLineAPI", false},
                                                            {"silent", true},
                                                            {"userGesture", false}});
}

std::expected<std::vector<BrowserDOMCUAFrameCapture>, Failure> captureDOMCUAFrames(
    CorvaneZurireviDebuggerPageSession& session) {
  auto before = fetchDOMCUAFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  BrowserDOMCUACaptureState state;
  const auto& main = before->entries.front().frame;
  auto captured = captureDOMCUAFrame(main, {{main.frameID, main.loaderID, std::nullopt, std::nullopt, std::nullopt}},
                                     std::nullopt, state, session, *before);
  if (!captured) return std::unexpected(std::move(captured.error()));
  auto after = fetchDOMCUAFrameTree(session);
  if (!after) return std::unexpected(std::move(after.error()));
  if (!(*after == *before)) return std::unexpected(Failure::documentChanged());
  return std::move(state.captures);
}

std::expected<void, Failure> captureDOMCUAFrame(const BrowserPageFrame& frame,
                                                std::vector<BrowserDOMCUAFramePathEntry> path,
                                                const std::optional<JsonObject>& requestedClip,
                                                BrowserDOMCUACaptureState& state,
                                                CorvaneZurireviDebuggerPageSession& session,
                                                const BrowserDOMCUAFrameTree& liveTree) {
  if (budgetSpent(state)) return domCaptureFailed("frame-capture-budget-exhausted");
  if (!state.visitedFrameIDs.insert(frame.frameID).second) return domCaptureFailed("frame-cycle-or-duplicate");
  auto context = createDOMCUAWorld(session, frame.frameID, "browser.page.domCUA");
  if (!context) return std::unexpected(std::move(context.error()));
  const auto maximumCharacters = kDOMCUAMaximumCharacters - state.charactersUsed;
  const auto maximumElements = kDOMCUAMaximumElements - state.elementsUsed;
  auto answer = evaluateInDOMCUAWorld(
      session, *context, visibleTextExpression(maximumCharacters, maximumElements, false, requestedClip));
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto projection =
      CorvaneZurireviVisibleTextProjector::project(*answer, frame, maximumCharacters, maximumElements, false);
  if (!projection) return std::unexpected(std::move(projection.error()));
  const bool truncated = !projection->truncationReasons.empty();
  const JsonObject viewport = projection->viewport;
  state.charactersUsed += projection->serializedCharacters + (state.captures.empty() ? 0 : 1);
  state.elementsUsed += static_cast<std::int64_t>(projection->candidates.size());
  state.captures.push_back({std::move(*projection), path});
  // A main frame cut short still names what it shows, and its reasons go with it; a child frame cut short
  // would leave the page's state in pieces.
  if (truncated && frame.isMain) return {};
  if (truncated) return domCaptureFailed("frame-projection-truncated");

  const auto* result = answer->find("result");
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  const auto* frameElements =
      value != nullptr && value->ifObject() != nullptr ? value->find("frameElements") : nullptr;
  if (frameElements == nullptr) {
    if (liveTree.entries.size() == 1) return {};
    return domCaptureFailed("frame-elements-invalid");
  }
  if (frameElements->ifArray() == nullptr ||
      static_cast<std::int64_t>(frameElements->ifArray()->size()) > maximumElements) {
    return domCaptureFailed("frame-elements-invalid");
  }
  for (const auto& element : *frameElements->ifArray()) {
    if (budgetSpent(state)) return domCaptureFailed("frame-capture-budget-exhausted");
    const auto* object = element.ifObject();
    const auto* localRef = element.findString("localRef");
    const auto* bounds = element.find("bounds");
    const auto* size = element.find("size");
    const auto width = size != nullptr ? positiveSize(*size, "width") : std::nullopt;
    const auto height = size != nullptr ? positiveSize(*size, "height") : std::nullopt;
    if (object == nullptr || object->size() != 3 || localRef == nullptr || localRef->empty() || bounds == nullptr ||
        bounds->ifObject() == nullptr || size->ifObject() == nullptr || !width || !height) {
      return domCaptureFailed("frame-element-shape-invalid");
    }
    auto clip = frameVisibleRectangle(*bounds, Json(viewport));
    if (!clip) return std::unexpected(std::move(clip.error()));
    if (!clip->has_value()) continue;
    auto owner = describeOwner(session, *context, *localRef, liveTree, frame.frameID);
    if (!owner) return std::unexpected(std::move(owner.error()));
    const auto& child = *findEntry(owner->frameID, liveTree);
    auto childPath = path;
    childPath.push_back({owner->frameID, child.frame.loaderID, frame.frameID, width, height});
    auto descended = captureDOMCUAFrame(child.frame, std::move(childPath), **clip, state, session, liveTree);
    if (!descended) return descended;
  }
  return {};
}

}  // namespace browser_provider
