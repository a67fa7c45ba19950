#pragma once
// Giving back the remote object of a click's element, which happens before the first mouse event, and
// folding its outcome into the outcome of the preparation that held the object.
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// "Runtime.releaseObject" on the route the object came from; only an empty object answers a release.
// A failure is returned, with `scrolled` saying whether the element was scrolled before it.
std::optional<BrowserProgramFailure> releaseClickObject(CorvaneZurireviDebuggerPageSession& session,
                                                        const std::string& objectID, bool scrolled,
                                                        const std::optional<std::string>& flatSessionID);

// The prepared point; else the preparation's failure, with a failed release riding in a cleanup context;
// else the release failure.
std::expected<BrowserPageClickPoint, BrowserProgramFailure> combineClickPreparation(
    std::expected<BrowserPageClickPoint, BrowserProgramFailure> preparation,
    std::optional<BrowserProgramFailure> releaseFailure);

}  // namespace browser_provider
