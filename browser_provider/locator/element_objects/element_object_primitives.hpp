#pragma once
// One DOM element as a remote object, held by the element action that resolved it: resolved from its
// backend node id (in the locator world of its frame when a frame scope names one), used for checked page
// scripts and focus on the route found before it was resolved, and released once after the action's body,
// whatever that body's outcome. Every command goes through the action's page session under its deadline.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/locator/element_objects/element_object_instance.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::size_t kElementObjectIDMaximumBytes = 8'192;
// The cleanup stage a failed release is reported under, beside an earlier failure.
inline constexpr std::string_view kElementObjectReleaseStage = "Runtime.releaseObject";

struct ElementObject {
  std::string objectID;
  // The route of every command about the object; none for an element of the top-level document.
  BrowserLocatorFrameRoute route;
  // Resolved in a frame's locator world, so its scripts test that frame's document.
  bool frameScoped = false;
};

// The element `backendNodeID`, in the last frame of `scope` when one is given (and the instance takes
// scopes). A scope that no longer leads to a live frame fails with its own stale reference.
std::expected<ElementObject, BrowserProgramFailure> resolveElementObject(
    CorvaneZurireviDebuggerPageSession& session, const ElementObjectInstance& instance, std::int64_t backendNodeID,
    const std::optional<BrowserLocatorFrameScope>& scope);

// An element script's text as it is sent: a frame-scoped element's document is the frame's, not the top's.
std::string adaptElementScript(std::string_view script, bool frameScoped);

struct ElementScriptCall {
  std::string_view script;  // a function declaration whose receiver is the element
  std::optional<foundation::Json> argument;
  bool userGesture = false;
};

// One Runtime.callFunctionOn of `call` on the element, returning by value; the command's answer as it came.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> callElementScript(
    CorvaneZurireviDebuggerPageSession& session, const ElementObject& element, const ElementScriptCall& call);

// The object a script returned; an exception or any other shape is `label` + " response invalid".
std::expected<foundation::JsonObject, BrowserProgramFailure> readCallFunctionValue(
    const ElementObjectInstance& instance, const BrowserProgramJSONValue& response, std::string_view label);

// DOM.focus on the element an approved binding names by `backendNodeID` and `scope`: by that id at the top
// level, by object id in a frame, whose path is checked first.
std::expected<void, BrowserProgramFailure> focusElementObject(CorvaneZurireviDebuggerPageSession& session,
                                                              const ElementObjectInstance& instance,
                                                              std::int64_t backendNodeID,
                                                              const std::optional<BrowserLocatorFrameScope>& scope,
                                                              const ElementObject& element);

// Releases the object on its route; the failure is returned, never thrown.
std::optional<BrowserProgramFailure> releaseElementObject(CorvaneZurireviDebuggerPageSession& session,
                                                          const ElementObjectInstance& instance,
                                                          const ElementObject& element);

// A body that failed keeps its failure, with a failed release as its cleanup context.
BrowserProgramFailure withReleaseFailure(BrowserProgramFailure bodyFailure,
                                         const std::optional<BrowserProgramFailure>& release);

// After a body that read a value: the value, or the body's failure, or the release failure alone.
template <class T>
std::expected<T, BrowserProgramFailure> mergeObservationRelease(std::expected<T, BrowserProgramFailure> body,
                                                                const std::optional<BrowserProgramFailure>& release) {
  if (!body) return std::unexpected(withReleaseFailure(std::move(body.error()), release));
  if (release) return std::unexpected(*release);
  return body;
}

// After an action body that may have sent input: a release that failed after a successful body becomes the
// instance's cleanup failure with `inputDispatched`, wrapped around the release failure.
std::expected<void, BrowserProgramFailure> mergeActionRelease(const ElementObjectInstance& instance,
                                                              std::expected<void, BrowserProgramFailure> body,
                                                              const std::optional<BrowserProgramFailure>& release,
                                                              bool inputDispatched);

}  // namespace browser_provider
