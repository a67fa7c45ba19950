#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

std::expected<BrowserPageMainFrame, BrowserProgramFailure> runMainFrameRead(CorvaneZurireviDebuggerPageSession& session) {
  return runPrepared(session, [](CorvaneZurireviDebuggerPageSession& prepared) { return fetchFrameTree(prepared); });
}

}  // namespace browser_provider
