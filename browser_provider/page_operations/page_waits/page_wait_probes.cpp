#include "browser_provider/page_operations/page_waits/page_wait_probes.hpp"

#include <exception>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::unexpected<Failure> observationInvalid(std::string evidence) {
  return std::unexpected(Failure::pageWaitObservationInvalid(std::move(evidence)));
}

const bool* boolean(const JsonObject& object, std::string_view key) {
  const auto* member = findMember(object, key);
  return member != nullptr ? member->ifBool() : nullptr;
}

// A signed integer, or an unsigned one that fits; never a floating number.
std::optional<std::int64_t> integerIn(const JsonObject& object, std::string_view key, std::int64_t maximum) {
  const auto* member = findMember(object, key);
  std::optional<std::int64_t> value;
  if (member == nullptr) return std::nullopt;
  if (const auto* signedValue = member->ifInteger()) value = *signedValue;
  if (const auto* unsignedValue = member->ifUnsignedInteger()) {
    if (*unsignedValue <= static_cast<std::uint64_t>(maximum)) value = static_cast<std::int64_t>(*unsignedValue);
  }
  if (!value || *value < 0 || *value > maximum) return std::nullopt;
  return value;
}

std::expected<foundation::JsonObject, Failure> evaluateProbe(CorvaneZurireviDebuggerPageSession& session,
                                                             std::string expression, std::int64_t contextID,
                                                             std::string_view label) {
  auto response = session.sendCommand("Runtime.evaluate", JsonObject{{"expression", std::move(expression)},
                                                                     {"contextId", contextID},
                                                                     {"returnByValue", true},
                                                                     {"awaitPromise", false},
                                                                     {"includeCommandLineAPI", false},
                                                                     {"silent", true},
                                                                     {"userGesture", false}});
  if (!response) return std::unexpected(std::move(response.error()));
  return decodeRuntimeObjectValue(*response, label);
}

// The document read again after a probe, under a clean-up deadline of its own; none when it changed.
std::expected<bool, Failure> sameDocumentAfter(CorvaneZurireviDebuggerPageSession& session,
                                               const BrowserPageMainFrame& before) {
  auto after = fetchFrameTree(session, session.cleanupDeadline());
  if (!after) return std::unexpected(std::move(after.error()));
  return *after == before;
}

constexpr std::string_view kLoadProbe =
    "({readyState:String(document.readyState),documentURL:String(document.location.href)})";

// The element's own style decides hidden; its boxes decide visible. Ancestors are not looked at.
constexpr std::string_view kElementStateScript = R"(function() {
  if (!(this instanceof Element) || !this.isConnected) return {connected: false, visible: false};
  const view = this.ownerDocument.defaultView;
  const style = view ? view.getComputedStyle(this) : null;
  if (style && (style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse')) {
    return {connected: true, visible: false};
  }
  for (const rect of this.getClientRects()) {
    if (rect.width > 0 && rect.height > 0) return {connected: true, visible: true};
  }
  return {connected: true, visible: false};
})";

constexpr std::string_view kTextProbeOpening = "(() => { 'use strict'; const conditionText = String(";
constexpr std::string_view kTextProbeBody = R"(
  const normalize = (text) => String(text).replace(/\s+/g, ' ').trim();
  const expected = normalize(conditionText).toLowerCase();
  const attached = [];
  const visible = [];
  let sourceNodeCount = 0;
  let observedCharacters = 0;
  let complete = true;
  const hiddenByStyle = (element) => {
    const style = getComputedStyle(element);
    return style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse';
  };
  const rendered = (textNode) => {
    const parentNode = textNode.parentNode;
    const parent = parentNode instanceof ShadowRoot ? parentNode.host : textNode.parentElement;
    if (!parent) return false;
    for (let node = parent; node;) {
      if (node instanceof Element && hiddenByStyle(node)) return false;
      const up = node.parentNode;
      node = up instanceof ShadowRoot ? up.host : up instanceof Element ? up : null;
    }
    for (const rect of parent.getClientRects()) {
      if (rect.width > 0 && rect.height > 0) return true;
    }
    return false;
  };
  const skipped = new Set(['noscript', 'script', 'style', 'template']);
  const stack = document.body ? [document.body] : [];
  while (stack.length > 0) {
    if (sourceNodeCount >= maximumNodes || observedCharacters >= maximumCharacters) { complete = false; break; }
    const node = stack.pop();
    sourceNodeCount += 1;
    if (node.nodeType === Node.TEXT_NODE) {
      const text = normalize(node.nodeValue);
      if (text.length === 0) continue;
      if (text.length > maximumCharacters - observedCharacters) { complete = false; break; }
      observedCharacters += text.length;
      attached.push(text);
      if (rendered(node)) visible.push(text);
      continue;
    }
    const isElement = node.nodeType === Node.ELEMENT_NODE;
    if (!isElement && !(node instanceof ShadowRoot)) continue;
    if (isElement && skipped.has(node.localName)) continue;
    const children = [];
    if (isElement && node.shadowRoot) children.push(...node.shadowRoot.childNodes);
    children.push(...node.childNodes);
    for (let index = children.length - 1; index >= 0; index -= 1) stack.push(children[index]);
  }
  const attachedText = normalize(attached.join(' ')).toLowerCase();
  const visibleText = normalize(visible.join(' ')).toLowerCase();
  return {
    schemaVersion: 1,
    documentURL: String(document.location.href),
    attachedMatch: expected.length > 0 && attachedText.includes(expected),
    visibleMatch: expected.length > 0 && visibleText.includes(expected),
    sourceNodeCount,
    observedCharacters,
    complete,
  };
})())";

}  // namespace

std::expected<std::int64_t, Failure> createPageWaitIsolatedWorld(CorvaneZurireviDebuggerPageSession& session,
                                                                 const std::string& frameID,
                                                                 std::string_view worldName) {
  auto response = session.sendCommand(
      "Page.createIsolatedWorld",
      JsonObject{{"frameId", frameID}, {"worldName", std::string(worldName)}, {"grantUniveralAccess", false}});
  if (!response) return std::unexpected(std::move(response.error()));
  const auto* members = response->ifObject();
  const auto context = members != nullptr ? integerIn(*members, "executionContextId", INT64_MAX) : std::nullopt;
  if (!context || *context <= 0) return observationInvalid("isolated-world-context-invalid");
  return *context;
}

std::expected<JsonObject, Failure> decodeRuntimeObjectValue(const BrowserProgramJSONValue& response,
                                                            std::string_view label) {
  const auto* members = response.ifObject();
  const auto* result = members != nullptr && findMember(*members, "exceptionDetails") == nullptr
                           ? findMember(*members, "result")
                           : nullptr;
  const auto* resultObject = result != nullptr ? result->ifObject() : nullptr;
  const auto* type = resultObject != nullptr ? findString(*resultObject, "type") : nullptr;
  const auto* value = type != nullptr && *type == "object" ? findMember(*resultObject, "value") : nullptr;
  if (value == nullptr || value->ifObject() == nullptr) {
    return observationInvalid(std::string(label) + "-runtime-result-invalid");
  }
  return *value->ifObject();
}

std::string pageWaitTextProbeScript(const std::string& text) {
  std::string script(kTextProbeOpening);
  script += foundation::writeJson(Json(text)).value();
  script += "); const maximumNodes = " + std::to_string(kPageWaitTextNodeBudget) +
            "; const maximumCharacters = " + std::to_string(kPageWaitTextCharacterBudget) + ";";
  script += kTextProbeBody;
  return script;
}

std::expected<std::optional<BrowserPageLoadObservation>, Failure> observePageLoad(
    CorvaneZurireviDebuggerPageSession& session) {
  auto frame = fetchFrameTree(session);
  if (!frame) return std::unexpected(std::move(frame.error()));
  auto context = createPageWaitIsolatedWorld(session, frame->frameID, kPageWaitLoadWorld);
  if (!context) return std::unexpected(std::move(context.error()));
  auto value = evaluateProbe(session, std::string(kLoadProbe), *context, "page-wait-load");
  if (!value) return std::unexpected(std::move(value.error()));
  const auto* readyState = findString(*value, "readyState");
  const auto* documentURL = findString(*value, "documentURL");
  if (readyState == nullptr ||
      (*readyState != "loading" && *readyState != "interactive" && *readyState != "complete") ||
      documentURL == nullptr || *documentURL != frame->url) {
    return observationInvalid("load-observation-invalid");
  }
  auto same = sameDocumentAfter(session, *frame);
  if (!same) return std::unexpected(std::move(same.error()));
  if (!*same) return std::optional<BrowserPageLoadObservation>();
  return BrowserPageLoadObservation{*readyState, std::move(*frame)};
}

std::expected<std::optional<BrowserPageTextObservation>, Failure> observePageText(
    CorvaneZurireviDebuggerPageSession& session, const std::string& text) {
  auto frame = fetchFrameTree(session);
  if (!frame) return std::unexpected(std::move(frame.error()));
  auto context = createPageWaitIsolatedWorld(session, frame->frameID, kPageWaitTextWorld);
  if (!context) return std::unexpected(std::move(context.error()));
  auto value = evaluateProbe(session, pageWaitTextProbeScript(text), *context, "page-wait-text");
  if (!value) return std::unexpected(std::move(value.error()));
  const auto* schema = findMember(*value, "schemaVersion");
  const auto* documentURL = findString(*value, "documentURL");
  const auto* attachedMatch = boolean(*value, "attachedMatch");
  const auto* visibleMatch = boolean(*value, "visibleMatch");
  const auto nodes = integerIn(*value, "sourceNodeCount", kPageWaitTextNodeBudget);
  const auto characters = integerIn(*value, "observedCharacters", kPageWaitTextCharacterBudget);
  const auto* complete = boolean(*value, "complete");
  const bool schemaOne = schema != nullptr && ((schema->ifInteger() != nullptr && *schema->ifInteger() == 1) ||
                                               (schema->ifUnsignedInteger() != nullptr &&
                                                *schema->ifUnsignedInteger() == 1));
  if (!schemaOne || documentURL == nullptr || *documentURL != frame->url || attachedMatch == nullptr ||
      visibleMatch == nullptr || !nodes || !characters || complete == nullptr || (*visibleMatch && !*attachedMatch)) {
    return observationInvalid("text-observation-invalid");
  }
  auto same = sameDocumentAfter(session, *frame);
  if (!same) return std::unexpected(std::move(same.error()));
  if (!*same) return std::optional<BrowserPageTextObservation>();
  return BrowserPageTextObservation{*attachedMatch, *visibleMatch, *nodes, *characters, *complete, std::move(*frame)};
}

std::expected<BrowserPageElementObservation, Failure> observeElementState(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageElementWaitReference& reference) {
  const auto sameGeneration = [&](const BrowserPageMainFrame& frame) {
    return frame.frameID == reference.frameID && frame.loaderID == reference.loaderID &&
           frame.url == reference.documentURL;
  };
  const auto generationChanged = [] {
    return std::unexpected(Failure::stalePageReference("element-document-generation-changed"));
  };
  auto before = fetchFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  if (!sameGeneration(*before)) return generationChanged();

  auto resolved = session.sendCommand("DOM.resolveNode", JsonObject{{"backendNodeId", reference.backendDOMNodeID}});
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const auto* object = resolved->ifObject() != nullptr ? resolved->find("object") : nullptr;
  const auto* objectID = object != nullptr && object->ifObject() != nullptr ? object->findString("objectId") : nullptr;
  if (objectID == nullptr || objectID->empty() || objectID->size() > 1'024) {
    return observationInvalid("resolved-element-object-invalid");
  }

  std::expected<std::pair<bool, bool>, Failure> state = std::unexpected(Failure::documentChanged());
  try {
    auto called = session.sendCommand("Runtime.callFunctionOn", JsonObject{{"functionDeclaration",
                                                                            std::string(kElementStateScript)},
                                                                           {"objectId", *objectID},
                                                                           {"returnByValue", true},
                                                                           {"awaitPromise", false},
                                                                           {"silent", true},
                                                                           {"userGesture", false}});
    auto value = called ? decodeRuntimeObjectValue(*called, "page-wait-element")
                        : std::expected<JsonObject, Failure>(std::unexpected(std::move(called.error())));
    if (!value) {
      state = std::unexpected(std::move(value.error()));
    } else {
      const auto* connected = boolean(*value, "connected");
      const auto* visible = boolean(*value, "visible");
      if (connected == nullptr || visible == nullptr || (*visible && !*connected)) {
        state = observationInvalid("element-state-invalid");
      } else {
        state = std::pair{*connected, *visible};
      }
    }
  } catch (const std::exception&) {
    state = observationInvalid("unexpected-element-observation-failure");
  }

  const auto releaseDeadline = session.cleanupDeadline();
  std::optional<Failure> releaseFailure;
  try {
    auto released =
        session.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", *objectID}}, releaseDeadline);
    if (!released) releaseFailure = std::move(released.error());
  } catch (const std::exception&) {
    releaseFailure = Failure::pageWaitObservationInvalid("unexpected-object-release-failure");
  }
  if (!state && releaseFailure) {
    return std::unexpected(
        Failure::withCleanupFailure(std::move(state.error()), "Runtime.releaseObject", std::move(*releaseFailure)));
  }
  if (!state) return std::unexpected(std::move(state.error()));
  if (releaseFailure) return std::unexpected(std::move(*releaseFailure));

  auto after = fetchFrameTree(session, releaseDeadline);
  if (!after) return std::unexpected(std::move(after.error()));
  if (!sameGeneration(*after)) return generationChanged();
  return BrowserPageElementObservation{state->first, state->second, std::move(*after)};
}

}  // namespace browser_provider
