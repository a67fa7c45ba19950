#pragma once
// A deferred "browser.page.waitForFileChooser": turns on the tab's file chooser interception, so the page
// opens no dialog, and waits until the page opens a chooser in the document it started on. The binding
// it hands back names the exact file input and takes over the tab's debugger lease; on every other way
// out interception, subscription and lease are released, in that order. Used from one loop, one call at
// a time, like the navigation waiter.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/approvals/upload/browser_file_chooser_binding.hpp"
#include "browser_provider/persistent_observers/tab_observation/movable_deadline.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"

namespace browser_provider {

class CorvaneZurireviBrowserFileChooserWaiter {
 public:
  using Deadline = PersistentTabChannel::Deadline;
  using Result = std::expected<BrowserFileChooserBinding, BrowserProgramFailure>;

  // The deadline is counted from now; the service keeps the timeout from 1 to 3,000 ms.
  CorvaneZurireviBrowserFileChooserWaiter(std::string requestID, std::string invocationID, BrowserPageTarget target,
                                          std::int64_t timeoutMilliseconds,
                                          std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                                          std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);

  const std::string& requestID() const { return requestID_; }
  const std::string& invocationID() const { return invocationID_; }
  const BrowserPageTarget& target() const { return target_; }
  Deadline deadline() const { return deadline_.at(); }
  // Moves the deadline later (the user answered a form meanwhile); safe beside a running poll.
  void extendDeadline(std::chrono::duration<double> interval) { deadline_.extend(interval); }

  // Once, right after construction. A failed preparation has released what it took.
  std::expected<void, BrowserProgramFailure> prepare();
  // Nothing while the wait goes on and for a finished waiter; otherwise the result, once.
  std::optional<Result> poll();
  // Ends the waiter and releases everything, the lease included; the failures of the release.
  std::vector<BrowserProgramFailure> cancel();
  // Interception off, the subscription ended and, `withLease`, the lease released: every step is tried.
  std::vector<BrowserProgramFailure> releaseResources(bool withLease);

 private:
  BrowserProgramFailure uploadFailed(BrowserFileUploadFailureKind kind, std::string evidence) const;
  std::expected<void, BrowserProgramFailure> prepareSteps();
  std::expected<BrowserPageMainFrame, BrowserProgramFailure> readMainFrame() const;
  std::expected<std::optional<BrowserFileChooserBinding>, BrowserProgramFailure> examineEvent(
      const CorvaneZurireviDebuggerLifecycleEvent& event);
  std::expected<std::optional<BrowserFileChooserBinding>, BrowserProgramFailure> drainEvents();
  std::expected<std::optional<BrowserFileChooserBinding>, BrowserProgramFailure> observe();
  BrowserProgramFailure normaliseObservationFailure(const BrowserProgramFailure& failure) const;
  Result finishWithBinding(BrowserFileChooserBinding binding);
  Result finishWithFailure(BrowserProgramFailure failure);

  std::string requestID_;
  std::string invocationID_;
  BrowserPageTarget target_;
  MovableDeadline deadline_;
  PersistentTabChannel channel_;
  std::optional<BrowserPageMainFrame> sourceDocument_;
  std::optional<std::string> debuggerSubscriptionID_;
  bool debuggerLeaseAcquired_ = false;
  bool interceptionEnabled_ = false;
  bool sourceDocumentChanged_ = false;
  bool finished_ = false;
};

}  // namespace browser_provider
