#pragma once
// What the navigation waiter reads of a tab: the main frame and its URL, the URL a navigation event
// announces for the main frame, and whether the document reached a load state. Every text from the page
// is checked before it is used.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"

namespace browser_provider {

// The frame's "url" followed by its "urlFragment", when it has one.
std::expected<std::string, BrowserProgramFailure> navigationFrameURL(const foundation::JsonObject& frame);

// The main frame's new URL an event announces; none for another frame's navigation or another event.
// `sourceFrameID`, when known, is the main frame's id.
std::expected<std::optional<std::string>, BrowserProgramFailure> navigatedURL(
    std::string_view method, const foundation::JsonObject& parameters, const std::optional<std::string>& sourceFrameID);

// The main frame of the tab from its frame tree.
std::expected<BrowserPageMainFrame, BrowserProgramFailure> readNavigationMainFrame(
    const PersistentTabChannel& channel, PersistentTabChannel::Deadline deadline);

// Whether the document's ready state reached `state`: "domcontentloaded" by "interactive" or "complete",
// "load" by "complete" alone.
std::expected<bool, BrowserProgramFailure> isLoadStateSatisfied(const PersistentTabChannel& channel,
                                                                std::string_view state,
                                                                PersistentTabChannel::Deadline deadline);

}  // namespace browser_provider
