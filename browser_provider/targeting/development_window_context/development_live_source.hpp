#pragma once
// What a development binding is checked against each time it is used: the window on the X server now, and
// the process that owns it. The binding does not check that the window is Chrome's: the native Chrome
// window resolution does, when it uses the source.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/targeting/development_window_context/development_window_binding.hpp"
#include "platform/desktop/record_value.hpp"

namespace platform {
class WindowInventoryQueries;
}

namespace browser_provider {

// A running process as a binding names it. The launch time is the process's start in seconds after boot
// (with its fraction): a stepped wall clock never changes it, so a relaunch is the only thing that does.
struct BrowserDevelopmentRunningApplication {
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  std::optional<double> launchTime;
};

class BrowserDevelopmentLiveDesktop {
 public:
  explicit BrowserDevelopmentLiveDesktop(platform::WindowInventoryQueries& windows) : windows_(windows) {}

  // Every window the X server lists, with titles; nothing when no list could be had.
  std::optional<platform::RecordValue> windowList() const;
  // Nothing when the process does not run.
  std::optional<BrowserDevelopmentRunningApplication> runningApplication(std::int32_t processID) const;

  // The window's record: "sourceWindowUnavailable" unless the list holds exactly one record of that
  // number, "sourceWindowOwnerChanged" when `expectedOwner` owns it no longer, "sourceWindowIneligible"
  // for a window not of layer 0, not on screen or fully transparent.
  std::expected<platform::RecordValue, BrowserDevelopmentWindowContextFailure> readLiveWindow(
      std::uint32_t windowID, std::optional<std::int32_t> expectedOwner) const;

  // The live window, then "sourceProcessIdentityChanged" for a process that ended, was relaunched or runs
  // another application.
  std::expected<void, BrowserDevelopmentWindowContextFailure> validateLiveSource(
      const BrowserDevelopmentWindowBinding& binding) const;

 private:
  platform::WindowInventoryQueries& windows_;
};

}  // namespace browser_provider
