#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"

#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider::testing {

namespace {

using Failure = BrowserProgramFailure;
using Entry = BrowserLocatorFrameScope::Entry;

std::unexpected<Failure> helperFailed(std::string what) {
  return std::unexpected(Failure::stalePageReference("test-helper-" + std::move(what)));
}

// The loader id of `frameID` in a Page.getFrameTree node, searched depth first.
const std::string* loaderIn(const foundation::Json& node, const std::string& frameID) {
  const auto* frame = node.find("frame");
  if (frame != nullptr && frame->findString("id") != nullptr && *frame->findString("id") == frameID) {
    return frame->findString("loaderId");
  }
  const auto* children = node.find("childFrames");
  if (children == nullptr || children->ifArray() == nullptr) return nullptr;
  for (const auto& child : *children->ifArray()) {
    if (const auto* loader = loaderIn(child, frameID)) return loader;
  }
  return nullptr;
}

}  // namespace

std::expected<foundation::Json, Failure> evaluateInFrame(CorvaneZurireviDebuggerPageSession& session,
                                                         const BrowserLocatorFrameScope& scope,
                                                         const std::string& expression, bool returnByValue) {
  const auto& last = scope.entries.back();
  auto world =
      session.sendCommand("Page.createIsolatedWorld",
                          foundation::JsonObject{{"frameId", last.frameID}, {"worldName", "locator-test-helper"}},
                          std::nullopt, {}, last.sessionID);
  if (!world) return std::unexpected(world.error());
  const auto* context = world->find("executionContextId");
  if (context == nullptr) return helperFailed("world");
  auto answer = session.sendCommand("Runtime.evaluate",
                                    foundation::JsonObject{{"expression", expression},
                                                           {"contextId", *context},
                                                           {"returnByValue", returnByValue},
                                                           {"awaitPromise", true}},
                                    std::nullopt, {}, last.sessionID);
  if (!answer) return std::unexpected(answer.error());
  const auto* result = answer->find("result");
  if (result == nullptr || answer->find("exceptionDetails") != nullptr) return helperFailed("script " + expression);
  return *result;
}

std::expected<std::string, Failure> elementObjectIn(CorvaneZurireviDebuggerPageSession& session,
                                                    const BrowserLocatorFrameScope& scope,
                                                    const std::string& selector) {
  auto element = evaluateInFrame(session, scope,
                                 "document.querySelector(" + foundation::writeJson(selector).value_or("") + ")", false);
  if (!element) return std::unexpected(element.error());
  const auto* objectID = element->findString("objectId");
  if (objectID == nullptr) return helperFailed("no element " + selector);
  return *objectID;
}

std::expected<BrowserLocatorFrameScope, Failure> liveFrameScope(CorvaneZurireviDebuggerPageSession& session,
                                                                const std::vector<std::string>& selectors) {
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(mainFrame.error());
  BrowserLocatorFrameScope scope{{Entry{mainFrame->frameID, mainFrame->loaderID, {}, {}, {}, {}, {}, {}}}};
  for (const auto& selector : selectors) {
    const Entry parent = scope.entries.back();
    auto objectID = elementObjectIn(session, scope, selector);
    if (!objectID) return std::unexpected(objectID.error());
    auto described = session.sendCommand(
        "DOM.describeNode", foundation::JsonObject{{"objectId", *objectID}, {"depth", 1}, {"pierce", true}},
        std::nullopt, {}, parent.sessionID);
    (void)session.sendCommand("Runtime.releaseObject", foundation::JsonObject{{"objectId", *objectID}}, std::nullopt,
                              {}, parent.sessionID);
    if (!described) return std::unexpected(described.error());
    const auto* node = described->find("node");
    const auto* frameID = node != nullptr ? node->findString("frameId") : nullptr;
    const auto* backend = node != nullptr ? node->find("backendNodeId") : nullptr;
    if (frameID == nullptr || backend == nullptr || backend->ifInteger() == nullptr)
      return helperFailed("owner " + selector);
    Entry child{*frameID,         "", parent.frameID, *backend->ifInteger(), parent.sessionID,
                parent.sessionID, {}, parent.targetID};
    if (node->find("contentDocument") != nullptr) {
      auto tree =
          session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, std::nullopt, {}, parent.sessionID);
      if (!tree) return std::unexpected(tree.error());
      const auto* loader = loaderIn(*tree->find("frameTree"), *frameID);
      if (loader == nullptr) return helperFailed("loader of " + selector);
      child.loaderID = *loader;
    } else {
      auto route = resolveFlatFrameRoute(session, *frameID);
      if (!route) return std::unexpected(route.error());
      child.loaderID = route->loaderID;
      child.parentID = route->parentFrameID;
      child.sessionID = route->sessionID;
      child.attachmentID = route->attachmentID;
      child.targetID = route->targetID;
    }
    scope.entries.push_back(std::move(child));
  }
  return scope;
}

}  // namespace browser_provider::testing
