#include "browser_provider/prepared_sessions/frames/reload_source_read.hpp"

#include <string>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/values/browser_url/browser_url.hpp"

namespace browser_provider {

std::expected<void, BrowserProgramFailure> checkReloadSource(std::string_view url) {
  if (isWebDocumentURL(url)) return {};
  return std::unexpected(BrowserProgramFailure::pageReloadSourceUnsupported(std::string(url)));
}

std::expected<BrowserPageMainFrame, BrowserProgramFailure> runReloadSourceRead(CorvaneZurireviDebuggerPageSession& session) {
  using Read = std::expected<BrowserPageMainFrame, BrowserProgramFailure>;
  return runPrepared(session, [](CorvaneZurireviDebuggerPageSession& prepared) -> Read {
    auto mainFrame = fetchFrameTree(prepared);
    if (!mainFrame) return mainFrame;
    if (auto checked = checkReloadSource(mainFrame->url); !checked) return std::unexpected(std::move(checked.error()));
    return mainFrame;
  });
}

}  // namespace browser_provider
