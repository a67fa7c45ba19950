#pragma once
// MacOSCompanionTargetActivator: brings the companion's target window to the front and proves that its
// application is then frontmost with the window as its main window. Every step is admitted by the
// gate's current snapshot.
//
// On X11 an application is frontmost through its active window: activating the application, making it
// frontmost and focusing the window are one `_NET_ACTIVE_WINDOW` request for the target window (source
// indication 2, the server's time), sent once; its status is the frontmost write's. The window's element
// is located for the first activation and kept for the next ones (proven still the window each time).
// Its "AXRaise" goes through the accessibility client (an element without the action counts as raised:
// the activation raised it). The main-window and frontmost checks wait at most `settleLimit` for the
// window manager to announce the activation. A window of this application goes through `localWindows`
// on the main context and must become main within 500 ms.
#include <chrono>
#include <expected>
#include <memory>

#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "app/companion/model/target_work/companion_target_activating.hpp"
#include "app/companion/target_window/companion_target_window_access.hpp"
#include "app/companion/target_window/kept_target_window_element.hpp"

namespace wayfern {

inline constexpr std::chrono::milliseconds kLocalTargetWindowMainDeadline{500};
inline constexpr std::chrono::milliseconds kLocalTargetWindowMainPoll{10};

class MacOSCompanionTargetActivator final : public CompanionTargetActivating {
 public:
  MacOSCompanionTargetActivator(std::shared_ptr<CompanionAttachmentExecutionGate> executionGate,
                                CompanionTargetWindowAccess access)
      : executionGate_(std::move(executionGate)),
        access_(std::move(access)),
        keptElement_(std::make_shared<KeptTargetWindowElement>()) {}

  boost::asio::awaitable<std::expected<void, CompanionTargetActivationFailure>> activateTarget(
      CompanionTargetActivationRequest request) override;

 private:
  boost::asio::awaitable<std::expected<void, CompanionTargetActivationFailure>> activateLocalWindow(
      CompanionTargetActivationRequest request);

  std::shared_ptr<CompanionAttachmentExecutionGate> executionGate_;
  CompanionTargetWindowAccess access_;
  // Shared with the blocking calls, which may end after the activator.
  std::shared_ptr<KeptTargetWindowElement> keptElement_;
};

}  // namespace wayfern
