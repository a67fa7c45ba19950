#include "browser_provider/locator/element_binding_frame/element_binding_frame.hpp"

#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {

std::expected<void, BrowserProgramFailure> verifyElementBindingFrame(CorvaneZurireviDebuggerPageSession& session,
                                                                     const BrowserPageActionElementBinding& binding) {
  if (binding.frameScope) {
    if (auto live = resolveTargetFrame(session, *binding.frameScope); !live) return live;
  }
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame != binding.mainFrame) return std::unexpected(BrowserProgramFailure::documentChanged());
  return {};
}

}  // namespace browser_provider
