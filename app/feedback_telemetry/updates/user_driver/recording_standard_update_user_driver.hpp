#pragma once
// The standard driver's side of the update tests, recorded as one line per request: the driver and the
// window are in one process, so no boundary lies between them. Acknowledgements are kept for the test.
#include <functional>
#include <string>
#include <vector>

#include "app/feedback_telemetry/updates/user_driver/standard_update_user_driver.hpp"

namespace wayfern::update_testing {

class RecordingStandardUpdateUserDriver final : public StandardUpdateUserDriver {
 public:
  void showUserInitiatedUpdateCheck(std::function<void()>) override { shown.push_back("check"); }
  void showUpdaterError(const UpdateEngineError& error, std::function<void()> acknowledge) override {
    shown.push_back("error " + std::to_string(error.code));
    errorAcknowledgement = std::move(acknowledge);
  }
  void showDownloadInitiated(std::function<void()> cancel) override {
    shown.push_back("download");
    downloadCancel = std::move(cancel);
  }
  void showDownloadDidReceiveExpectedContentLength(std::uint64_t bytes) override {
    shown.push_back("expected " + std::to_string(bytes));
  }
  void showDownloadDidReceiveData(std::uint64_t bytes) override { shown.push_back("received " + std::to_string(bytes)); }
  void showDownloadDidStartExtractingUpdate() override { shown.push_back("extracting"); }
  void showExtractionReceivedProgress(double fraction) override {
    shown.push_back("extracted " + std::to_string(static_cast<int>(fraction * 100)));
  }
  void showInstallingUpdate(bool) override { shown.push_back("installing"); }
  void showUpdateInstalledAndRelaunched(bool, std::function<void()> acknowledge) override {
    shown.push_back("installed");
    acknowledge();
  }
  void dismissUpdateInstallation() override { shown.push_back("dismissed"); }

  std::vector<std::string> shown;
  std::function<void()> errorAcknowledgement;
  std::function<void()> downloadCancel;
};

}  // namespace wayfern::update_testing
