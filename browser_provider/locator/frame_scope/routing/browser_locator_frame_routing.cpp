#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"

#include "browser_provider/locator/frame_scope/routing/frame_locator_failure.hpp"
#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Entry = BrowserLocatorFrameScope::Entry;

// The first entry of the unbroken run of entries rendered by `index`'s target that ends at `index`.
std::expected<std::size_t, Failure> processRootOf(const BrowserLocatorFrameScope& scope, std::size_t index) {
  const auto& target = scope.entries[index].targetID;
  auto root = index;
  while (root > 0 && scope.entries[root - 1].targetID == target) --root;
  // The tab's main frame is never rendered by a target of its own.
  if (root == 0) return staleFrameLocator("frame-locator-process-root-missing");
  return root;
}

}  // namespace

std::expected<BrowserLocatorFrameRoute, Failure> resolveFrameRoute(CorvaneZurireviDebuggerPageSession& session,
                                                                   const BrowserLocatorFrameScope& scope,
                                                                   std::size_t index) {
  const Entry& entry = scope.entries[index];
  if (!entry.targetID) return BrowserLocatorFrameRoute{};
  auto rootIndex = processRootOf(scope, index);
  if (!rootIndex) return std::unexpected(std::move(rootIndex.error()));
  const Entry& root = scope.entries[*rootIndex];
  auto route = resolveFlatFrameRoute(session, root.frameID);
  if (!route) return std::unexpected(std::move(route.error()));
  if (route->targetID != *entry.targetID || route->frameID != root.frameID || route->loaderID != root.loaderID ||
      route->parentFrameID != root.parentID) {
    return std::unexpected(Failure::documentChanged());
  }
  return std::move(route->sessionID);
}

std::expected<BrowserLocatorFrameRoute, Failure> ownerRoute(CorvaneZurireviDebuggerPageSession& session,
                                                            const BrowserLocatorFrameScope& scope, const Entry& entry) {
  const auto position = positionOfFrame(scope, entry.frameID);
  if (!position || *position == 0 || !(scope.entries[*position] == entry)) {
    return staleFrameLocator("frame-locator-owner-path-invalid");
  }
  return resolveFrameRoute(session, scope, *position - 1);
}

bool isProcessBoundary(const BrowserLocatorFrameScope& scope, std::size_t index) {
  if (index < 1) return false;
  return scope.entries[index].targetID != scope.entries[index - 1].targetID;
}

std::optional<std::size_t> positionOfFrame(const BrowserLocatorFrameScope& scope, const std::string& frameID) {
  for (std::size_t position = 0; position < scope.entries.size(); ++position) {
    if (scope.entries[position].frameID == frameID) return position;
  }
  return std::nullopt;
}

}  // namespace browser_provider
