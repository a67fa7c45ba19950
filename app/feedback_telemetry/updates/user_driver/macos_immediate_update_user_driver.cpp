#include "app/feedback_telemetry/updates/user_driver/macos_immediate_update_user_driver.hpp"

#include <utility>

namespace wayfern {

MacOSImmediateUpdateUserDriver::MacOSImmediateUpdateUserDriver(
    std::shared_ptr<StandardUpdateUserDriver> standardUserDriver, Callbacks callbacks)
    : callbacks_(std::move(callbacks)), standardUserDriver_(std::move(standardUserDriver)) {}

void MacOSImmediateUpdateUserDriver::userInitiatedCheckStarted(std::function<void()> cancel) {
  // In the background the check shows nothing and there is nothing to cancel it from.
  if (isPerformingImmediateUpdate) standardUserDriver_->showUserInitiatedUpdateCheck(std::move(cancel));
}

void MacOSImmediateUpdateUserDriver::updateFound(const FoundUpdateItem& item, UpdateFoundState state,
                                                 UpdateChoiceReply reply) {
  if (item.informationOnly) {
    isPerformingImmediateUpdate = false;
    callbacks_.immediateUpdateRejected(item);
    reply(kLeaveForLater);
    return;
  }
  hasActiveUpdate_ = true;
  switch (callbacks_.choose(item)) {
    case Choice::install:
      isPerformingImmediateUpdate = true;
      reply(kInstallUpdate);
      return;
    case Choice::prepare:
      isPerformingImmediateUpdate = false;
      // Already staged: it waits there until the person asks to install.
      if (state.stage == UpdateFoundState::kStaged) {
        holdReply(std::move(reply));
      } else {
        reply(kInstallUpdate);
      }
      return;
    case Choice::discard:
      reply(kDropUpdate);
      return;
    case Choice::deferUpdate:
      reply(kLeaveForLater);
      return;
  }
}

void MacOSImmediateUpdateUserDriver::updaterError(const UpdateEngineError& error, std::function<void()> acknowledge) {
  // The mode before `failed`, which leaves immediate mode, decides whether the window shows it.
  const bool shown = isPerformingImmediateUpdate;
  callbacks_.failed(error);
  if (shown) {
    standardUserDriver_->showUpdaterError(error, std::move(acknowledge));
  } else {
    acknowledge();
  }
}

void MacOSImmediateUpdateUserDriver::downloadStarted(std::function<void()> cancel) {
  downloadCancellation_ = cancel;
  if (isPerformingImmediateUpdate) standardUserDriver_->showDownloadInitiated(std::move(cancel));
}

void MacOSImmediateUpdateUserDriver::downloadExpectedContentLength(std::uint64_t bytes) {
  if (isPerformingImmediateUpdate) standardUserDriver_->showDownloadDidReceiveExpectedContentLength(bytes);
}

void MacOSImmediateUpdateUserDriver::downloadReceivedData(std::uint64_t bytes) {
  if (isPerformingImmediateUpdate) standardUserDriver_->showDownloadDidReceiveData(bytes);
}

void MacOSImmediateUpdateUserDriver::extractionStarted() {
  downloadCancellation_.reset();
  if (isPerformingImmediateUpdate) standardUserDriver_->showDownloadDidStartExtractingUpdate();
}

void MacOSImmediateUpdateUserDriver::extractionProgress(double fraction) {
  if (isPerformingImmediateUpdate) standardUserDriver_->showExtractionReceivedProgress(fraction);
}

void MacOSImmediateUpdateUserDriver::readyToInstall(UpdateChoiceReply reply) {
  if (discardWhenReady_) {
    reply(kDropUpdate);
  } else if (isPerformingImmediateUpdate) {
    reply(kInstallUpdate);
  } else {
    holdReply(std::move(reply));
  }
}

void MacOSImmediateUpdateUserDriver::installing(bool applicationTerminated) {
  standardUserDriver_->showInstallingUpdate(applicationTerminated);
}

void MacOSImmediateUpdateUserDriver::installedAndRelaunched(bool relaunched, std::function<void()> acknowledge) {
  isPerformingImmediateUpdate = false;
  pendingScheduledUpdateReply_.reset();
  standardUserDriver_->showUpdateInstalledAndRelaunched(relaunched, std::move(acknowledge));
}

void MacOSImmediateUpdateUserDriver::dismissInstallation() {
  resetForDismissal();
  standardUserDriver_->dismissUpdateInstallation();
}

bool MacOSImmediateUpdateUserDriver::performImmediateUpdate() {
  isPerformingImmediateUpdate = true;
  // A download under way is shown from here on, with its progress.
  if (downloadCancellation_) standardUserDriver_->showDownloadInitiated(*downloadCancellation_);
  if (pendingScheduledUpdateReply_) {
    auto reply = std::move(*pendingScheduledUpdateReply_);
    pendingScheduledUpdateReply_.reset();
    reply(kInstallUpdate);
    return true;
  }
  return hasActiveUpdate_;
}

bool MacOSImmediateUpdateUserDriver::discardActiveUpdate() {
  if (!hasActiveUpdate_) return false;
  discardWhenReady_ = true;
  isPerformingImmediateUpdate = false;
  if (pendingScheduledUpdateReply_) {
    auto reply = std::move(*pendingScheduledUpdateReply_);
    pendingScheduledUpdateReply_.reset();
    reply(kDropUpdate);
  } else if (downloadCancellation_) {
    auto cancel = std::move(*downloadCancellation_);
    downloadCancellation_.reset();
    cancel();
  }
  return true;
}

void MacOSImmediateUpdateUserDriver::holdReply(UpdateChoiceReply reply) {
  // A reply held before is dropped unanswered.
  pendingScheduledUpdateReply_ = std::move(reply);
}

void MacOSImmediateUpdateUserDriver::resetForDismissal() {
  hasActiveUpdate_ = false;
  discardWhenReady_ = false;
  downloadCancellation_.reset();
  isPerformingImmediateUpdate = false;
  pendingScheduledUpdateReply_.reset();
}

}  // namespace wayfern
