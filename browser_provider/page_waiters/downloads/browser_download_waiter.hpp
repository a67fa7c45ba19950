#pragma once
// The deferred call "browser.downloads.waitFor": a program asks for it before the action that starts a
// download in one tab and later receives the finished download, verified with the browser, or a failure
// that says how far the download got. The waiter holds the tab's debugger lease, a debugger event
// subscription, two download event subscriptions and response interception for main-frame documents;
// whatever ends it (a result, a failure, its deadline, a cancellation) gives all of them back.
//
// The download it reports belongs to the first main-frame document response of the watched page that
// turns out to be a download, after that response's redirects; downloads started by anything else are
// ignored. It never blocks for long: preparation sends a fixed sequence of requests and one poll waits at
// most 5 ms for new events. It has no lock: the thread that runs the program's browser calls uses it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/page_events/download/browser_download_item.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/persistent_observers/tab_observation/movable_deadline.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/transport/broker_client/connection_broker_client.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

class CorvaneZurireviBrowserDownloadWaiter {
 public:
  using TimePoint = foundation::Clock::TimePoint;
  // The success value (BrowserDownloadItem.jsonValue) or the failure that ended the wait.
  using Result = std::expected<BrowserProgramJSONValue, BrowserProgramFailure>;

  // The longest one poll waits for new events of the connection.
  static constexpr std::chrono::milliseconds kPollWait{5};
  // The release's own time, counted from when it starts.
  static constexpr std::chrono::seconds kCleanupTime{2};

  // `connection` is the browser connection of `target`, `broker` the client it speaks through.
  CorvaneZurireviBrowserDownloadWaiter(std::string requestID, std::string invocationID, BrowserPageTarget target,
                                       std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                                       std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker,
                                       TimePoint deadline, const foundation::Clock& clock);
  CorvaneZurireviBrowserDownloadWaiter(const CorvaneZurireviBrowserDownloadWaiter&) = delete;
  CorvaneZurireviBrowserDownloadWaiter& operator=(const CorvaneZurireviBrowserDownloadWaiter&) = delete;

  // Once, right after construction. On failure everything taken so far is given back; the failure
  // carries one cleanup context per release step that failed too.
  std::expected<void, BrowserProgramFailure> prepare();
  // Nothing while the wait goes on (and after it ended); once, the result.
  std::optional<Result> poll();
  // Ends a waiter still pending; the failures of its release (none for a waiter already finished).
  std::vector<BrowserProgramFailure> cancel();

  // Before the locator triggers the download of an HTTP(S) media element of `sourceDocument`, shown in
  // the flat session `sessionID` (none: the tab's own): only a response for `mediaURL` counts.
  std::expected<void, BrowserProgramFailure> bindMediaSource(BrowserPageMainFrame sourceDocument,
                                                             std::optional<std::string> sessionID,
                                                             std::string mediaURL);
  // After the extension started the download of an inline media element itself: the download events of
  // `downloadID` finish the wait.
  std::expected<void, BrowserProgramFailure> bindDirectMediaDownload(std::int64_t downloadID, std::string dataURL);

  const std::string& requestID() const { return requestID_; }
  const std::string& invocationID() const { return invocationID_; }
  const BrowserPageTarget& target() const { return target_; }
  TimePoint deadline() const { return deadline_.at(); }
  // Moves the deadline later (the user answered a form meanwhile); safe beside a running poll.
  void extendDeadline(std::chrono::duration<double> interval) { deadline_.extend(interval); }
  bool finished() const { return finished_; }

 private:
  using Failure = BrowserProgramFailure;
  using Kind = BrowserDownloadFailureKind;

  // Commands to the browser.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendCommand(std::string_view method,
                                                                            foundation::JsonObject params,
                                                                            TimePoint deadline);
  std::expected<void, BrowserProgramFailure> confirmTabIdentity();
  std::expected<BrowserPageMainFrame, BrowserProgramFailure> readSourceDocument();
  std::expected<void, BrowserProgramFailure> continuePausedRequest(const foundation::JsonObject& params);
  std::expected<void, BrowserProgramFailure> enableInterception();
  std::expected<void, BrowserProgramFailure> prepareSteps();

  // Observation.
  std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure> drainEvents();
  std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure> drainDownloadEvents(
      const std::string& subscriptionID);
  std::optional<Result> observe();

  // Response interception (download_response_interception.cpp).
  std::expected<void, BrowserProgramFailure> handleDebuggerEvent(const CorvaneZurireviDebuggerLifecycleEvent& event);
  std::expected<void, BrowserProgramFailure> handleFrameNavigated(const foundation::JsonObject& params);
  std::expected<void, BrowserProgramFailure> handleNavigatedWithinDocument(const foundation::JsonObject& params);
  std::expected<void, BrowserProgramFailure> handleRequestPaused(const foundation::JsonObject& params);
  std::expected<void, BrowserProgramFailure> followRedirect(const foundation::JsonObject& params,
                                                            const std::string& requestID, const std::string& requestURL,
                                                            const std::string& location);
  std::expected<void, BrowserProgramFailure> letDownloadThrough(const foundation::JsonObject& params,
                                                                const std::string& requestID,
                                                                const std::string& requestURL, bool forceAttachment);

  // Download events and completion (download_event_handling.cpp).
  std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure> handleDownloadEvent(
      const CorvaneZurireviDownloadEvent& event);
  std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure> handleCreatedEvent(
      const foundation::Json& payload);
  std::expected<std::optional<BrowserDownloadItem>, BrowserProgramFailure> handleChangedEvent(
      const foundation::Json& payload);
  std::expected<BrowserDownloadItem, BrowserProgramFailure> decodeItem(const foundation::Json& value) const;
  std::expected<BrowserDownloadItem, BrowserProgramFailure> verifyCompletedDownload(std::int64_t downloadID);

  // Ending (download_waiter_ending.cpp).
  Result finish(Result result);
  std::vector<BrowserProgramFailure> releaseResources();
  BrowserProgramFailure timeoutFailure() const;
  BrowserProgramFailure asDownloadFailure(const BrowserProgramFailure& failure) const;
  BrowserProgramFailure downloadFailure(BrowserDownloadFailureKind kind, std::string evidence) const;

  const std::string requestID_;
  const std::string invocationID_;
  const BrowserPageTarget target_;
  MovableDeadline deadline_;
  PersistentTabChannel channel_;
  const foundation::Clock* clock_;

  // What the waiter holds in the browser; the release gives back what is set, and clears it on success.
  struct HeldResources {
    std::optional<std::string> debuggerSubscriptionID;
    std::optional<std::string> createdSubscriptionID;
    std::optional<std::string> changedSubscriptionID;
    bool debuggerLeaseAcquired = false;
    // Response interception is on in `Observation::sourceSessionID`.
    bool fetchEnabled = false;
    // A paused response the waiter took charge of and has not let through; the release aborts it.
    std::optional<std::string> pausedRequestID;
  };
  // What the waiter knows of the page and the download.
  struct Observation {
    // The main-frame document the download is expected from.
    std::optional<BrowserPageMainFrame> sourceDocument;
    // The flat session whose events count and that commands go to; none: the tab's own.
    std::optional<std::string> sourceSessionID;
    std::optional<std::string> selectedMediaURL;
    // Only a paused response for exactly this URL counts: the bound media URL, then each redirect target.
    std::optional<std::string> expectedResponseURL;
    std::set<std::string, std::less<>> observedRedirectURLs;
    // The URL of the response let through as the download (or a bound data URL).
    std::optional<std::string> expectedDownloadURL;
    std::optional<std::int64_t> downloadID;
    bool downloadResponseContinued = false;
    // The source document navigated or changed its URL; never goes back.
    bool sourceDocumentChanged = false;
  };

  HeldResources held_;
  Observation seen_;
  bool finished_ = false;
};

// The code of `failure`, a colon and its evidence object as compact sorted JSON; the code alone when
// the evidence does not encode.
std::string failureEvidenceText(const BrowserProgramFailure& failure);

}  // namespace browser_provider
