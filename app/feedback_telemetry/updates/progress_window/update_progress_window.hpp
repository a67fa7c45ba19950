#pragma once
// The standard driver of updates: the small window that appears once the person has asked to install.
// It shows the check, the download with its progress, the unpacking, the installation and the restart,
// or the error until the person closes it; Cancel stops the check or the download. Made hidden; the
// first request shows it and the session's dismissal hides it. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "app/feedback_telemetry/updates/user_driver/standard_update_user_driver.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class UpdateProgressWindow final : public StandardUpdateUserDriver {
 public:
  UpdateProgressWindow();
  ~UpdateProgressWindow() override;
  UpdateProgressWindow(const UpdateProgressWindow&) = delete;
  UpdateProgressWindow& operator=(const UpdateProgressWindow&) = delete;

  void showUserInitiatedUpdateCheck(std::function<void()> cancel) override;
  void showUpdaterError(const UpdateEngineError& error, std::function<void()> acknowledge) override;
  void showDownloadInitiated(std::function<void()> cancel) override;
  void showDownloadDidReceiveExpectedContentLength(std::uint64_t bytes) override;
  void showDownloadDidReceiveData(std::uint64_t bytes) override;
  void showDownloadDidStartExtractingUpdate() override;
  void showExtractionReceivedProgress(double fraction) override;
  void showInstallingUpdate(bool applicationTerminated) override;
  void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledge) override;
  void dismissUpdateInstallation() override;

  // What it shows now (for the tests that read it).
  GtkWidget* window() const { return window_; }
  std::string status() const;
  std::string detail() const;
  double fraction() const;
  GtkWidget* cancelButton() const { return cancel_; }
  GtkWidget* okButton() const { return ok_; }

 private:
  void ensureWindow();
  void present(const std::string& status, const std::string& detail);
  void offerCancel(std::function<void()> cancel);
  void showReceived();

  GtkWidget* window_ = nullptr;
  GtkWidget* status_ = nullptr;
  GtkWidget* progress_ = nullptr;
  GtkWidget* detail_ = nullptr;
  GtkWidget* cancel_ = nullptr;
  GtkWidget* ok_ = nullptr;
  std::function<void()> cancelAction_;
  std::function<void()> acknowledgement_;
  std::uint64_t expectedBytes_ = 0;
  std::uint64_t receivedBytes_ = 0;
  unsigned restartDelay_ = 0;
};

}  // namespace wayfern
