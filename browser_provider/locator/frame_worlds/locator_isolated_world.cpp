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

}  // namespace browser_provider
