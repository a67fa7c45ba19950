#pragma once
// The requests the update session makes of whoever shows an update to the person, and the standard
// answerer of them: the progress window that appears once the person has asked to install. The session's
// choice numbers: 0 drops the update, 1 installs it (in the background: downloads and stages it), 2 leaves
// it for later.
#include <cstdint>
#include <functional>

#include "app/feedback_telemetry/updates/update_engine_error.hpp"
#include "app/feedback_telemetry/updates/update_feed_document.hpp"

namespace wayfern {

// What the session found for the release the signed feed confirmed.
struct FoundUpdateItem {
  UpdateFeedRelease release;
  // Our feed carries neither mark; an item with one is never staged.
  bool informationOnly = false;
  bool majorUpgrade = false;
};

// How far the session already got with the found release.
struct UpdateFoundState {
  // The release is already staged beside the install tree and waits to be swapped in.
  static constexpr int kStaged = 2;
  int stage = 0;
};

using UpdateChoiceReply = std::function<void(int choice)>;

class StandardUpdateUserDriver {
 public:
  virtual ~StandardUpdateUserDriver() = default;
  virtual void showUserInitiatedUpdateCheck(std::function<void()> cancel) = 0;
  // `acknowledge` lets the session end its cycle; call it once the person has seen the error.
  virtual void showUpdaterError(const UpdateEngineError& error, std::function<void()> acknowledge) = 0;
  virtual void showDownloadInitiated(std::function<void()> cancel) = 0;
  virtual void showDownloadDidReceiveExpectedContentLength(std::uint64_t bytes) = 0;
  virtual void showDownloadDidReceiveData(std::uint64_t bytes) = 0;
  virtual void showDownloadDidStartExtractingUpdate() = 0;
  virtual void showExtractionReceivedProgress(double fraction) = 0;
  virtual void showInstallingUpdate(bool applicationTerminated) = 0;
  // `acknowledge` lets the application end so that the new build can start.
  virtual void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledge) = 0;
  virtual void dismissUpdateInstallation() = 0;
};

}  // namespace wayfern
