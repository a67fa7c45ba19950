#pragma once
// MacOSApplicationUpdater: keeps the installed application up to date. Before the update session may
// look for anything, the signed feed is fetched and verified, and its newest eligible release decides
// what the session may stage. Checks run at start, hourly, when a window of the application becomes
// active and when the machine wakes; the last three are throttled to one per 900 s on the monotonic
// clock, so a clock set back cannot stop them. Its one user driver keeps the session silent: updates are
// staged in the background, the update model shows the button, and only the person's install request
// swaps the staged build in and relaunches, with the progress window. Main executor only.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/feedback_telemetry/updates/application_update_engine.hpp"
#include "app/feedback_telemetry/updates/linux_update_session.hpp"
#include "app/feedback_telemetry/updates/macos_update_feed.hpp"
#include "app/feedback_telemetry/updates/user_driver/macos_immediate_update_user_driver.hpp"
#include "app/shared_values/wayfern_update_values.hpp"

namespace wayfern {

// Read from the information dictionary and the running system by the composition.
struct UpdaterConfiguration {
  std::optional<std::string> feedURL = {};
  std::optional<std::string> publicKeyBase64 = {};
  std::optional<std::string> build = {};
  std::string systemVersion = {};
  UpdateTransport transport = {};
};

inline constexpr std::string_view kInvalidUpdateConfiguration = "Invalid signed update feed configuration";
inline constexpr std::string_view kUpdaterOperation = "application_update";
inline constexpr std::chrono::seconds kUpdateCheckInterval{3600};
inline constexpr std::chrono::seconds kUpdateCheckThrottle{900};

// The update model drives it through the same three operations as any update driver (the composition
// adapts it to the model's interface).
class MacOSApplicationUpdater final : public std::enable_shared_from_this<MacOSApplicationUpdater> {
 public:
  using EventHandler = std::function<void(const WayfernUpdateEvent&)>;
  enum class CheckTrigger { startup, install, timer, foreground, wake };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    platform::http::HttpMulti* transfers = nullptr;  // outlives the updater
    std::shared_ptr<ApplicationUpdateEngine> engine;
    // Shows the update once the person has asked to install it.
    std::shared_ptr<StandardUpdateUserDriver> standardUserDriver;
    // Called once the new build is in place and its relaunch waits for this process to end.
    std::function<void()> quitForRelaunch;
    Clock now = [] { return std::chrono::steady_clock::now(); };
  };

  static std::shared_ptr<MacOSApplicationUpdater> create(UpdaterConfiguration configuration, Dependencies dependencies);

  void setEventHandler(EventHandler handler) { eventHandler_ = std::move(handler); }
  // Reads the configuration and starts checking; problems arrive as events. A second call does nothing.
  void start();
  // Installs the held update in the background; noAvailableUpdate or installationSessionInProgress.
  std::expected<void, WayfernUpdateFailure> installAvailableUpdate();

  // The activation and wake sources call these.
  void applicationBecameActive() { check(CheckTrigger::foreground); }
  void systemWoke() { check(CheckTrigger::wake); }
  // Runs a check as the hourly timer does (the timer itself calls it).
  void timerFired() { check(CheckTrigger::timer); }

  bool isChecking() const { return flags_.checkRunning; }

 private:
  using Choice = MacOSImmediateUpdateUserDriver::Choice;
  MacOSApplicationUpdater(UpdaterConfiguration configuration, Dependencies dependencies);

  void makeSession();
  void check(CheckTrigger trigger);
  boost::asio::awaitable<void> runFeedCheck(CheckTrigger trigger);
  // False when the held build is newer than the one the feed confirms.
  bool applyFeedRelease(std::optional<UpdateFeedRelease> release);
  void continueWithFrameworkCheck();
  // The user driver's callbacks.
  Choice chooseUpdateAction(const FoundUpdateItem& item);
  void handleCycleFailure(const UpdateEngineError& error);
  void rejectInformationOnlyUpdate(const FoundUpdateItem& item);
  // The session's.
  void handleValidUpdateFound(const FoundUpdateItem& item);
  void handleCycleFinished();
  void handleFeedFailure(const UpdateFeedError& error, CheckTrigger trigger);
  void logRecovery(CheckTrigger trigger);
  // True when the error was that the tree cannot be replaced (reported once per process).
  bool handleInstallLocationError(const UpdateEngineError& error);
  void publishAvailableUpdate();
  void scheduleTimer();
  void emit(WayfernUpdateEvent event);

  const UpdaterConfiguration configuration_;
  Dependencies dependencies_;
  EventHandler eventHandler_;
  // What the checks and cycles so far have established.
  struct Flags {
    bool hasStarted = false;
    bool checkRunning = false;  // the feed check is single-flight: a trigger meanwhile is dropped
    bool installationRequested = false;
    bool replacementPending = false;    // the running cycle ends and is started again for a newer build
    bool replacementRestarted = false;  // once per confirmed feed
    bool cycleFailed = false;
    bool requiresApplicationsFolder = false;  // final for the life of the process
    bool releaseWithdrawn = false;
  };
  Flags flags_;
  std::optional<MacOSUpdateFeed> feed_;
  std::optional<UpdateFeedRelease> availableUpdate_;  // found and held for the person
  std::optional<UpdateFeedRelease> confirmedRelease_;  // what the session looks for
  std::optional<std::string> minimumBuild_;
  std::optional<WayfernUpdateFailure> feedFailure_;
  std::optional<std::string> lastFeedFailureID_;
  std::optional<std::chrono::steady_clock::time_point> lastCheck_;
  std::unique_ptr<boost::asio::steady_timer> timer_;
  std::shared_ptr<MacOSImmediateUpdateUserDriver> userDriver_;
  std::shared_ptr<LinuxUpdateSession> session_;
};

std::string_view checkTriggerText(MacOSApplicationUpdater::CheckTrigger trigger);

}  // namespace wayfern
