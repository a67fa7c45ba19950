#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"

#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

// A positive integer in either integer form; a double is no id.
std::optional<std::int64_t> positiveInteger(const foundation::Json* value) {
  const auto integer = value != nullptr ? integerValue(*value) : std::nullopt;
  if (!integer || *integer <= 0) return std::nullopt;
  return integer;
}

}  // namespace

std::expected<std::int64_t, Failure> createLocatorIsolatedWorld(CorvaneZurireviDebuggerPageSession& session,
                                                                const BrowserLocatorFrameScope& scope) {
  const auto last = scope.entries.size() - 1;
  auto route = resolveFrameRoute(session, scope, last);
  if (!route) return std::unexpected(std::move(route.error()));
  return createLocatorWorldInFrame(session, scope.entries[last].frameID, *route);
}

std::expected<std::int64_t, Failure> createLocatorWorldInFrame(CorvaneZurireviDebuggerPageSession& session,
                                                               const std::string& frameID,
                                                               const BrowserLocatorFrameRoute& route) {
  // "grantUniveralAccess" is the protocol's own spelling.
  const foundation::JsonObject parameters{
      {"frameId", frameID}, {"worldName", std::string(kLocatorWorldName)}, {"grantUniveralAccess", false}};
  auto world = session.sendCommand("Page.createIsolatedWorld", parameters, std::nullopt, {}, route);
  if (!world) return std::unexpected(std::move(world.error()));
  const auto context = positiveInteger(world->find("executionContextId"));
  if (!context) return staleFrameLocator("frame-locator-context-invalid");
  return *context;
}

std::expected<std::int64_t, Failure> childDocumentNodeID(CorvaneZurireviDebuggerPageSession& session,
                                                         const BrowserLocatorFrameScope& scope) {
  if (scope.entries.empty() || !scope.entries.back().ownerBackendNodeID) {
    return staleFrameLocator("frame-locator-child-document-required");
  }
  const auto last = scope.entries.size() - 1;
  auto route = resolveFrameRoute(session, scope, last);
  if (!route) return std::unexpected(std::move(route.error()));
  auto document = session.sendCommand("DOM.getDocument", foundation::JsonObject{{"depth", 0}, {"pierce", true}},
                                      std::nullopt, {}, *route);
  if (!document) return std::unexpected(std::move(document.error()));
  const auto* root = document->find("root");
  const auto rootNode =
      root != nullptr && root->ifObject() != nullptr ? positiveInteger(root->find("nodeId")) : std::nullopt;
  if (!rootNode) return staleFrameLocator("frame-locator-DOM-root-invalid");

  // Out of process, the route's own document is the frame's.
  if (isProcessBoundary(scope, last)) {
    if (auto verified = resolveTargetFrame(session, scope); !verified)
      return std::unexpected(std::move(verified.error()));
    return *rootNode;
  }
  // Beside its owner, the frame's document is the owner's content document in the parent's tree.
  const auto& entry = scope.entries[last];
  auto contentDocument = verifyOwner(session, entry, *entry.ownerBackendNodeID, scope);
  if (!contentDocument) return std::unexpected(std::move(contentDocument.error()));
  route = resolveFrameRoute(session, scope, last);
  if (!route) return std::unexpected(std::move(route.error()));
  auto pushed = session.sendCommand("DOM.pushNodesByBackendIdsToFrontend",
                                    foundation::JsonObject{{"backendNodeIds", foundation::JsonArray{*contentDocument}}},
                                    std::nullopt, {}, *route);
  if (!pushed) return std::unexpected(std::move(pushed.error()));
  const auto* ids = pushed->find("nodeIds");
  const auto* list = ids != nullptr ? ids->ifArray() : nullptr;
  const auto node = list != nullptr && list->size() == 1 ? positiveInteger(&list->front()) : std::nullopt;
  if (!node) return staleFrameLocator("frame-locator-child-DOM-root-unavailable");
  return *node;
}

}  // namespace browser_provider
