#pragma once
// MacOSCompanionTargetMainWindowReader: whether the companion's target window is the main window of the
// frontmost application. The frontmost application comes from the workspace (the owner of the active
// window; our own panels never count), another application's main window from its accessibility element
// ("AXMainWindow", on the blocking pool, bounded by the client's messaging time-out), this application's
// own from `localWindows` on the main context. It uses no gate.
#include "app/companion/model/target_work/companion_target_main_window_reading.hpp"
#include "app/companion/target_window/companion_target_window_access.hpp"

namespace wayfern {

class MacOSCompanionTargetMainWindowReader final : public CompanionTargetMainWindowReading {
 public:
  explicit MacOSCompanionTargetMainWindowReader(CompanionTargetWindowAccess access) : access_(std::move(access)) {}

  boost::asio::awaitable<std::expected<CompanionTargetMainWindowEvidence, CompanionTargetMainWindowReadingFailure>>
  readMainWindow(WindowIdentity identity) override;
  boost::asio::awaitable<std::optional<std::uint32_t>> readActiveWindow() override;

 private:
  CompanionTargetWindowAccess access_;
};

// The accessibility steps for a target of another application that is frontmost. Blocking.
std::expected<CompanionTargetMainWindowEvidence, CompanionTargetMainWindowReadingFailure> readForeignMainWindow(
    platform::AccessibilityClient& client, WindowIdentity identity);

}  // namespace wayfern
