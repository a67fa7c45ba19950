#include "browser_provider/locator/frame_worlds/frame_owner_focus.hpp"

#include <exception>

#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/frame_worlds/frame_owner_focus_script.hpp"
#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"
#include "browser_provider/locator/remote_object/resolved_object_id.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Entry = BrowserLocatorFrameScope::Entry;

Failure focusFailure(std::string evidence) {
  return Failure::zurireviResponseInvalid("frame-action-focus", std::move(evidence));
}

// A command's outcome; none for a fault of the connection that is no provider failure.
std::optional<std::expected<BrowserProgramJSONValue, Failure>> sendGuarded(CorvaneZurireviDebuggerPageSession& session,
                                                                           std::string_view method,
                                                                           const foundation::JsonObject& parameters,
                                                                           const BrowserLocatorFrameRoute& route) {
  try {
    return session.sendCommand(method, parameters, std::nullopt, {}, route);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The owner's focus as the parent document sees it; the failure that says it is not confirmed.
std::optional<Failure> observeFocus(CorvaneZurireviDebuggerPageSession& session, const std::string& objectID,
                                    const BrowserLocatorFrameRoute& route) {
  auto answer = sendGuarded(session, "Runtime.callFunctionOn",
                            foundation::JsonObject{{"objectId", objectID},
                                                   {"functionDeclaration", std::string(frameOwnerFocusScript())},
                                                   {"returnByValue", true},
                                                   {"awaitPromise", false},
                                                   {"silent", true},
                                                   {"userGesture", false}},
                            route);
  if (!answer) return focusFailure("owner-focus-observation-failed");
  if (!*answer) return std::move(answer->error());
  const auto* result = (*answer)->find("result");
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  const bool confirmed = (*answer)->find("exceptionDetails") == nullptr && value != nullptr &&
                         value->ifBool() != nullptr && *value->ifBool();
  if (!confirmed) return focusFailure("owner-focus-not-confirmed");
  return std::nullopt;
}

// The release of the owner's object; its failure, none when the connection's fault is no provider failure.
std::optional<std::optional<Failure>> releaseOwner(CorvaneZurireviDebuggerPageSession& session,
                                                   const std::string& objectID, const BrowserLocatorFrameRoute& route) {
  auto answer = sendGuarded(session, "Runtime.releaseObject", foundation::JsonObject{{"objectId", objectID}}, route);
  if (!answer) return std::nullopt;
  if (!*answer) return std::optional<Failure>(std::move(answer->error()));
  const auto* acknowledged = (*answer)->ifObject();
  if (acknowledged == nullptr || !acknowledged->empty())
    return std::optional<Failure>(focusFailure("owner-release-ack-invalid"));
  return std::optional<Failure>();
}

std::expected<void, Failure> confirmOwner(CorvaneZurireviDebuggerPageSession& session,
                                          const BrowserLocatorFrameScope& scope, std::size_t position) {
  const Entry& entry = scope.entries[position];
  if (!entry.ownerBackendNodeID) return std::unexpected(focusFailure("owner-missing"));
  auto route = ownerRoute(session, scope, entry);
  if (!route) return std::unexpected(std::move(route.error()));
  const BrowserLocatorFrameScope parentPath{
      {scope.entries.begin(), scope.entries.begin() + static_cast<std::ptrdiff_t>(position)}};
  if (auto verified = resolveTargetFrame(session, parentPath); !verified)
    return std::unexpected(std::move(verified.error()));
  auto context = createLocatorIsolatedWorld(session, parentPath);
  if (!context) return std::unexpected(std::move(context.error()));

  auto resolved = session.sendCommand(
      "DOM.resolveNode",
      foundation::JsonObject{{"backendNodeId", *entry.ownerBackendNodeID}, {"executionContextId", *context}},
      std::nullopt, {}, *route);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const auto objectID = resolvedObjectID(*resolved);
  if (!objectID) return std::unexpected(focusFailure("owner-object-invalid"));

  const auto observation = observeFocus(session, *objectID, *route);
  const auto release = releaseOwner(session, *objectID, *route);
  if (release && !*release) {
    if (observation) return std::unexpected(*observation);
    return {};
  }
  const std::string observed = observation ? observation->code() : "observation-succeeded";
  const std::string cleanup = release ? (*release)->code() : "unexpected-cleanup-failure";
  return std::unexpected(focusFailure(observed + ";cleanup:" + cleanup));
}

}  // namespace

std::expected<void, Failure> confirmFrameOwnerFocus(CorvaneZurireviDebuggerPageSession& session,
                                                    const std::optional<BrowserLocatorFrameScope>& scope) {
  if (!scope) return {};
  if (auto verified = resolveTargetFrame(session, *scope); !verified)
    return std::unexpected(std::move(verified.error()));
  for (std::size_t position = 1; position < scope->entries.size(); ++position) {
    if (auto confirmed = confirmOwner(session, *scope, position); !confirmed) return confirmed;
  }
  // A scope of the top document alone is verified twice as well.
  return resolveTargetFrame(session, *scope);
}

}  // namespace browser_provider
