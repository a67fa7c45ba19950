#pragma once
// The checked state of the element a setChecked locator resolved to, read by our own page script on the
// element's remote object in its frame's locator world: which kind of checkable control it is, whether it is
// checked, and whether it is disabled or drawn. Every stage of a setChecked reads the control this way, and
// the object is released whatever the reading gave.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"

namespace browser_provider {

// The element's control and its state. The frame scope is checked before the element is resolved and again
// after the script answered; a failed release after a good reading fails the reading, and beside a failed
// reading it is the reading failure's cleanup context.
std::expected<BrowserPageCheckedControlBinding, BrowserProgramFailure> observeCheckedControl(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageLocatedElement& element);

// The element as a remote object: in the locator world of the scope's last frame when a scope is given.
std::expected<ElementObject, BrowserProgramFailure> resolveCheckedControlObject(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID,
    const std::optional<BrowserLocatorFrameScope>& scope);

// The script as it is sent: for an element of a child frame, its top-level test compares documents instead,
// inside a wrapper that throws "frame-document-mismatch" when the element is not of the world's document.
std::string checkedControlScriptFor(bool frameScoped);

// The control a "Runtime.callFunctionOn" answer of the script describes; any other answer, an unsupported
// element or an unknown kind or state is unsupportedElement.
std::expected<BrowserPageCheckedControlBinding, BrowserProgramFailure> parseCheckedControlObservation(
    const BrowserProgramJSONValue& answer);

// Releases the object on its route; only {} acknowledges a release. The failure is returned, never thrown.
std::optional<BrowserProgramFailure> releaseCheckedControlObject(CorvaneZurireviDebuggerPageSession& session,
                                                                 const ElementObject& object);

}  // namespace browser_provider
