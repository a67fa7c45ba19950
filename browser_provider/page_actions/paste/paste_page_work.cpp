#include "browser_provider/page_actions/paste/paste_page_work.hpp"

#include <optional>
#include <utility>

#include "browser_provider/page_actions/paste/paste_page_scripts.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

constexpr std::string_view kConnectedTopDocument =
    "function () { const view = this.defaultView; return this instanceof Document && !!view && view.top === view"
    " && view.document === this && this.isConnected; }";

Failure pasteSnapshotInvalid(std::string evidence) {
  return Failure::pageSnapshotInvalid(std::string(kPasteMethod), std::move(evidence));
}

// A failure as a joined cleanup evidence quotes it: a snapshot failure by its evidence, any other by its code.
std::string failureText(const Failure& failure) {
  if (failure.kind() == Failure::Case::pageSnapshotInvalid) {
    return failure.payloadAs<SnapshotInvalidPayload>().evidence;
  }
  return failure.code();
}

bool isEmptyObject(const Json& value) {
  const auto* object = value.ifObject();
  return object != nullptr && object->empty();
}

const Json* resultValue(const Json& reply) {
  const auto* result = reply.find("result");
  return result != nullptr && result->ifObject() != nullptr ? result->find("value") : nullptr;
}

std::expected<std::int64_t, Failure> mainDocumentNode(CorvaneZurireviDebuggerPageSession& session) {
  auto reply = session.sendCommand("DOM.getDocument", JsonObject{{"depth", 0}});
  if (!reply) return std::unexpected(std::move(reply.error()));
  const auto* root = reply->find("root");
  const auto* backend = root != nullptr && root->ifObject() != nullptr ? root->find("backendNodeId") : nullptr;
  const auto* nodeType = root != nullptr && root->ifObject() != nullptr ? root->find("nodeType") : nullptr;
  const auto id = backend != nullptr ? integerValue(*backend) : std::nullopt;
  const auto type = nodeType != nullptr ? integerValue(*nodeType) : std::nullopt;
  if (!id || *id < 1 || type != 9) return std::unexpected(pasteSnapshotInvalid("main-document-unavailable"));
  return *id;
}

std::expected<std::string, Failure> documentObject(CorvaneZurireviDebuggerPageSession& session,
                                                   std::int64_t backendNodeID) {
  auto reply = session.sendCommand("DOM.resolveNode", JsonObject{{"backendNodeId", backendNodeID}});
  if (!reply) return std::unexpected(std::move(reply.error()));
  const auto* object = reply->find("object");
  const auto* objectID = object != nullptr && object->ifObject() != nullptr ? object->findString("objectId") : nullptr;
  if (objectID == nullptr || objectID->empty()) {
    return std::unexpected(pasteSnapshotInvalid("main-document-context-unavailable"));
  }
  return *objectID;
}

// The steps between binding the document and releasing it.
class BoundDocumentPaste {
 public:
  BoundDocumentPaste(CorvaneZurireviDebuggerPageSession& session, std::string objectID)
      : session_(session), objectID_(std::move(objectID)) {}

  std::expected<void, Failure> requireReachableFocus() {
    auto reply = call(pasteFocusDiscoveryScript(), {});
    if (!reply) return std::unexpected(std::move(reply.error()));
    const auto* value =
        reply->ifObject() != nullptr && reply->find("exceptionDetails") == nullptr ? resultValue(*reply) : nullptr;
    const auto* bound = value != nullptr && value->ifObject() != nullptr ? value->find("bound") : nullptr;
    if (bound == nullptr || bound->ifBool() == nullptr || !*bound->ifBool()) {
      return std::unexpected(pasteSnapshotInvalid("document-context-changed"));
    }
    const auto* unsupported = value->find("unsupportedFrame");
    if (unsupported == nullptr || unsupported->ifBool() == nullptr || *unsupported->ifBool()) {
      return std::unexpected(Failure::workerProtocolViolation("paste-focused-frame-context-unsupported"));
    }
    return {};
  }

  std::expected<void, Failure> paste(const BrowserPagePasteRequest& request) {
    const JsonObject pageArguments{{"action", "paste"},
                                   {"clipboardItems", request.clipboardItems},
                                   {"richTextFallback", request.richTextFallback},
                                   {"replaceInputValue", false}};
    JsonObject parameters{
        {"arguments", JsonArray{JsonObject{{"value", pageArguments}}}}, {"awaitPromise", true}, {"userGesture", true}};
    auto reply = call(pasteIntoFocusedElementScript(), std::move(parameters));
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (const auto* exception = reply->find("exceptionDetails"); exception != nullptr && exception->ifObject()) {
      return std::unexpected(pasteSnapshotInvalid(exceptionText(*exception)));
    }
    const auto* value = resultValue(*reply);
    if (value == nullptr || !isEmptyObject(*value)) {
      return std::unexpected(pasteSnapshotInvalid("paste-page-exception-or-invalid-result"));
    }
    return {};
  }

  std::expected<void, Failure> requireConnectedTopDocument() {
    auto reply = call(kConnectedTopDocument, {});
    const auto* value = reply && reply->find("exceptionDetails") == nullptr ? resultValue(*reply) : nullptr;
    if (value == nullptr || value->ifBool() == nullptr || !*value->ifBool()) {
      return std::unexpected(Failure::documentChanged());
    }
    return {};
  }

  std::optional<Failure> release() {
    auto reply = session_.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", objectID_}});
    if (!reply || !isEmptyObject(*reply)) return pasteSnapshotInvalid("release-object-acknowledgement-invalid");
    return std::nullopt;
  }

 private:
  std::expected<BrowserProgramJSONValue, Failure> call(std::string_view function, JsonObject parameters) {
    parameters.insert_or_assign("objectId", objectID_);
    parameters.insert_or_assign("functionDeclaration", std::string(function));
    parameters.insert_or_assign("returnByValue", true);
    return session_.sendCommand("Runtime.callFunctionOn", parameters);
  }

  static std::string exceptionText(const Json& details) {
    const auto* exception = details.find("exception");
    const auto* description =
        exception != nullptr && exception->ifObject() ? exception->findString("description") : nullptr;
    const auto* text = description != nullptr ? description : details.findString("text");
    if (text == nullptr) return "paste-page-exception";
    return std::string(foundation::text::prefixOfGraphemes(*text, kPasteExceptionMaximumCharacters));
  }

  CorvaneZurireviDebuggerPageSession& session_;
  const std::string objectID_;
};

// The frame tree's main frame is still the document first read.
std::expected<void, Failure> requireSameMainFrame(CorvaneZurireviDebuggerPageSession& session,
                                                  const BrowserPageMainFrame& first) {
  auto now = fetchFrameTree(session);
  if (!now) return std::unexpected(std::move(now.error()));
  if (now->frameID != first.frameID || now->loaderID != first.loaderID) {
    return std::unexpected(Failure::documentChanged());
  }
  return {};
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> pasteIntoFocusedElement(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPagePasteRequest& request, bool& dispatched,
    BrowserProgramInvocationContext& invocation, const std::string& operationDigest) {
  auto first = fetchFrameTree(session);
  if (!first) return std::unexpected(std::move(first.error()));
  auto node = mainDocumentNode(session);
  if (!node) return std::unexpected(std::move(node.error()));
  auto objectID = documentObject(session, *node);
  if (!objectID) return std::unexpected(std::move(objectID.error()));

  BoundDocumentPaste document(session, std::move(*objectID));
  const auto steps = [&]() -> std::expected<void, Failure> {
    if (auto focus = document.requireReachableFocus(); !focus) return focus;
    if (auto same = requireSameMainFrame(session, *first); !same) return same;
    dispatched = true;
    invocation.invalidatePageState(request.target);
    if (auto pasted = document.paste(request); !pasted) return pasted;
    if (auto same = requireSameMainFrame(session, *first); !same) return same;
    return document.requireConnectedTopDocument();
  };
  auto outcome = steps();
  auto releaseFailure = document.release();
  if (!outcome && releaseFailure) {
    return std::unexpected(
        pasteSnapshotInvalid(failureText(outcome.error()) + "; cleanup: " + failureText(*releaseFailure)));
  }
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (releaseFailure) return std::unexpected(std::move(*releaseFailure));
  return JsonObject{{"status", "succeeded"},
                    {"operation", "paste"},
                    {"decisionRequired", false},
                    {"operationDigest", operationDigest}};
}

}  // namespace browser_provider
