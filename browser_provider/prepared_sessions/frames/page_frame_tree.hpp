#pragma once
// A tab's frame tree as Page.getFrameTree reports it, read inside a prepared page session. Every node is
// checked against fixed limits; the tree is walked without recursion, so no page can make the reader
// nest deeper than the limits allow.
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/page_state/page_identity/browser_page_frame.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/values/web_url/web_value_rules.hpp"

namespace browser_provider {

inline constexpr std::size_t kFrameIdentifierMaximumBytes = 8'192;
inline constexpr std::size_t kFrameTreeMaximumDepth = 256;
inline constexpr std::size_t kFrameTreeMaximumFrames = 100'000;
inline constexpr std::size_t kFrameMaximumChildren = 4'096;

// One frame-tree node ({"frame": {...}, "childFrames": [...]}); its children are not looked at.
std::expected<BrowserPageFrame, BrowserProgramFailure> parseBrowserPageFrame(const foundation::Json& node, bool isMain);

// Every frame of a "frameTree" object in pre-order, children in their order; only the root is main.
std::expected<std::vector<BrowserPageFrame>, BrowserProgramFailure> collectBrowserPageFrames(
    const foundation::Json& frameTree);

// Why a result's text gave no frame list: it did not decode (as decodeBrowserProgramJSON refuses it), or
// its "frameTree" broke a rule or limit of collectBrowserPageFrames.
using FrameTreeTextFailure = std::variant<BrowserProgramJSONDecodeFailure, BrowserProgramFailure>;

// The frames of the text of a Page.getFrameTree result, as decoding it and collecting its "frameTree"
// gives them, without building and freeing the value: for answers of many frames.
std::expected<std::vector<BrowserPageFrame>, FrameTreeTextFailure> readBrowserPageFrames(std::string_view result);

// The main frame of the same text, as parseBrowserPageFrame reads the root; its children are not looked at.
std::expected<BrowserPageFrame, FrameTreeTextFailure> readBrowserPageMainFrame(std::string_view result);

// The tab's main-frame document, under `deadline` (the session's when none).
std::expected<BrowserPageMainFrame, BrowserProgramFailure> fetchFrameTree(
    CorvaneZurireviDebuggerPageSession& session,
    std::optional<CorvaneZurireviDebuggerPageSession::TimePoint> deadline = std::nullopt);

// Every frame of the tab, under the session deadline.
std::expected<std::vector<BrowserPageFrame>, BrowserProgramFailure> fetchFrameList(
    CorvaneZurireviDebuggerPageSession& session);

}  // namespace browser_provider
