#pragma once
// LinuxUpdateSession runs one update cycle at a time for a release the signed feed confirmed, and asks
// the user driver at every step: the check started, the update found, the download started and received,
// the unpacking started and done, ready to install, installing, installed and relaunched, dismissed, and
// any error. The driver's replies move the cycle on; a reply held back keeps the session in progress, so
// a staged update waits there until the person asks to install. The updater hears the find and the end
// of every cycle. Main executor only.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/feedback_telemetry/updates/application_update_engine.hpp"
#include "app/feedback_telemetry/updates/user_driver/macos_immediate_update_user_driver.hpp"

namespace wayfern {

class LinuxUpdateSession final : public std::enable_shared_from_this<LinuxUpdateSession> {
 public:
  struct Delegate {
    std::function<void(const FoundUpdateItem&)> validUpdateFound;
    // Every error of the cycle reached the updater before, through the driver's `failed`.
    std::function<void()> cycleFinished;
  };

  static std::shared_ptr<LinuxUpdateSession> create(boost::asio::any_io_executor main,
                                                    std::shared_ptr<ApplicationUpdateEngine> engine,
                                                    std::shared_ptr<MacOSImmediateUpdateUserDriver> driver,
                                                    Delegate delegate, std::function<void()> quitForRelaunch);

  bool sessionInProgress() const { return inProgress_; }
  // Starts a cycle for the release; does nothing while one is in progress.
  void checkForUpdates(const UpdateFeedRelease& release);

 private:
  LinuxUpdateSession(boost::asio::any_io_executor main, std::shared_ptr<ApplicationUpdateEngine> engine,
                     std::shared_ptr<MacOSImmediateUpdateUserDriver> driver, Delegate delegate,
                     std::function<void()> quitForRelaunch);

  // A reply of the driver for this cycle; a reply of an ended cycle, or a second one, does nothing.
  UpdateChoiceReply replyFor(void (LinuxUpdateSession::*step)(int choice));
  void find();
  void foundChoice(int choice);
  void download();
  boost::asio::awaitable<void> downloadAndUnpack(std::uint64_t cycle, UpdateFeedRelease release);
  void readyChoice(int choice);
  void install();
  void fail(const UpdateEngineError& error);
  void finish();

  const boost::asio::any_io_executor main_;
  const std::shared_ptr<ApplicationUpdateEngine> engine_;
  const std::shared_ptr<MacOSImmediateUpdateUserDriver> driver_;
  const Delegate delegate_;
  const std::function<void()> quitForRelaunch_;
  bool inProgress_ = false;
  bool checkCancelled_ = false;
  std::uint64_t cycle_ = 0;
  std::optional<UpdateFeedRelease> release_;
  bool foundStaged_ = false;
  bool downloadCancelled_ = false;
  // Shared with the download it stops, which may outlive the cycle by a step.
  std::shared_ptr<boost::asio::cancellation_signal> downloadStop_;
};

}  // namespace wayfern
