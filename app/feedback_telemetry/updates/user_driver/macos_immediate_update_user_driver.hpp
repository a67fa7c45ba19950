#pragma once
// MacOSImmediateUpdateUserDriver answers the update session's requests. In background mode (the default)
// a found update is downloaded and staged without a window and its ready-to-install request is held, so
// the update waits staged while the person sees only the update button. Once the person asks to install
// (immediate mode) the held request is answered with install and the standard driver (the progress
// window) shows the download, the unpacking, any error and the installation. Main executor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/feedback_telemetry/updates/user_driver/standard_update_user_driver.hpp"

namespace wayfern {

class MacOSImmediateUpdateUserDriver {
 public:
  // The updater's answer for a found update.
  enum class Choice { prepare, install, discard, deferUpdate };
  static constexpr int kDropUpdate = 0;
  static constexpr int kInstallUpdate = 1;
  static constexpr int kLeaveForLater = 2;

  struct Callbacks {
    std::function<Choice(const FoundUpdateItem&)> choose;
    std::function<void(const UpdateEngineError&)> failed;
    std::function<void(const FoundUpdateItem&)> immediateUpdateRejected;
  };

  MacOSImmediateUpdateUserDriver(std::shared_ptr<StandardUpdateUserDriver> standardUserDriver, Callbacks callbacks);

  // The session's requests.
  void userInitiatedCheckStarted(std::function<void()> cancel);
  void updateFound(const FoundUpdateItem& item, UpdateFoundState state, UpdateChoiceReply reply);
  void updaterError(const UpdateEngineError& error, std::function<void()> acknowledge);
  void downloadStarted(std::function<void()> cancel);
  void downloadExpectedContentLength(std::uint64_t bytes);
  void downloadReceivedData(std::uint64_t bytes);
  void extractionStarted();
  void extractionProgress(double fraction);
  void readyToInstall(UpdateChoiceReply reply);
  void installing(bool applicationTerminated);
  void installedAndRelaunched(bool relaunched, std::function<void()> acknowledge);
  void dismissInstallation();

  // The updater's operations. True when an update under way was taken over (a held reply answered, or
  // the session still working on one); false when a new check has to find it.
  bool performImmediateUpdate();
  // True when an active update was dropped or marked to be dropped once ready.
  bool discardActiveUpdate();
  // Immediate mode; the updater reads and clears it too.
  bool isPerformingImmediateUpdate = false;

  bool hasActiveUpdate() const { return hasActiveUpdate_; }
  bool holdsReply() const { return pendingScheduledUpdateReply_.has_value(); }

 private:
  void holdReply(UpdateChoiceReply reply);
  void resetForDismissal();

  const Callbacks callbacks_;
  bool hasActiveUpdate_ = false;
  bool discardWhenReady_ = false;
  std::optional<std::function<void()>> downloadCancellation_;
  const std::shared_ptr<StandardUpdateUserDriver> standardUserDriver_;
  std::optional<UpdateChoiceReply> pendingScheduledUpdateReply_;
};

}  // namespace wayfern
