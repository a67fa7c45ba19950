#pragma once
// For element captures across frames: the part of a child frame seen through the clip of its owner, and
// the release of a remote object the capture obtained. Failures are `pageSnapshotInvalid` of the component
// "browser.page.domCUA".
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// Both {"x", "y", "width", "height"}; the frame's size must be positive, the clip's may be anything (an empty
// clip shows nothing). {"x", "y", "width", "height", "scale": 1.0} relative to the frame's origin, or none when
// the two do not overlap.
std::expected<std::optional<foundation::JsonObject>, BrowserProgramFailure> frameVisibleRectangle(
    const foundation::Json& frame, const foundation::Json& clip);

// On the tab's own session; only an empty object acknowledges it.
std::expected<void, BrowserProgramFailure> releaseFrameObject(CorvaneZurireviDebuggerPageSession& session,
                                                              const std::string& objectID);

}  // namespace browser_provider
