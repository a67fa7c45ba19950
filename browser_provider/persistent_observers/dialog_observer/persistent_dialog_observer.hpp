#pragma once
// The JavaScript dialogs of one tab, watched across the calls of a program. From `init` to `stop` the
// observer holds the tab's debugger lease and one subscription the broker treats as the tab's dialog
// interruption source. Each opening is a generation with a fresh id, bound to the main-frame document
// current when it opened; a response is sent with "Page.handleJavaScriptDialog" and counts only once
// Chrome reports that exact dialog closed with the result asked for. A response whose outcome could not
// be proven poisons its generation until the dialog's closed event arrives. A failure met while bringing
// the observer up to date ends it for good (an interrupted command excepted): every later call returns
// that failure, and the service replaces the observer.
//
// One caller at a time; no lock, no thread. Every call blocks on the broker client.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_events/dialog/browser_dialog_model.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"

namespace browser_provider {

class CorvaneZurireviPersistentDialogObserver {
 public:
  using Deadline = PersistentTabChannel::Deadline;
  // Events applied while one dialog stays open, its opening included.
  static constexpr std::int64_t kOpenDialogEventLimit = 64;
  static constexpr std::size_t kDialogTextMaximumBytes = 16'384;
  static constexpr std::size_t kDialogURLMaximumBytes = 32'768;
  static constexpr std::chrono::seconds kResponseCommandTime{10};
  // For the closed event after a response, and again for the document check after it.
  static constexpr std::chrono::seconds kClosureProofTime{2};
  static constexpr std::chrono::milliseconds kClosurePollStep{10};

  // Checks the tab, takes its lease, reads its main frame, subscribes, enables the Page domain and reads
  // the main frame again. A failure after the lease gives everything back; a cleanup failure rides on the
  // primary failure in a "dialogObserverPreparationCleanup" context.
  static std::expected<std::shared_ptr<CorvaneZurireviPersistentDialogObserver>, BrowserProgramFailure> init(
      BrowserPageTarget target, std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
      std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, Deadline deadline);

  // The open dialog after draining the queued events; none while no dialog is open. A poisoned open
  // dialog answers with the failure that poisoned it.
  std::expected<std::optional<BrowserPersistentDialogState>, BrowserProgramFailure> currentState();
  // The open dialog when it is still exactly the bound one (generation, document, type and texts).
  std::expected<BrowserPersistentDialogState, BrowserProgramFailure> checkDialogStillCurrent(
      const BrowserDialogBinding& binding);
  // Answers the bound dialog and proves the answer: the closed event of that generation with the asked
  // result and prompt text, and the same main-frame document afterwards. `approval` names the operation
  // in an unknown outcome.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> respond(
      const BrowserDialogBinding& binding, const BrowserDialogResponseRequest& request,
      const BrowserProgramActionApprovalRequest& approval);
  // Gives the subscription and the lease back (a gone tab's lease is dropped); the combined cleanup
  // failure, also kept as the terminal failure, or nothing. A cleanup failure that neither the broker
  // explains nor a cancellation invalidates the connection.
  std::optional<BrowserProgramFailure> stop(bool discardGoneTab);

  const BrowserPageTarget& target() const { return channel_.target(); }
  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection() const { return channel_.connection(); }
  const std::optional<BrowserProgramFailure>& terminalFailure() const { return terminalFailure_; }

 private:
  struct Closure {
    bool accepted = false;
    std::string userInput;
  };

  explicit CorvaneZurireviPersistentDialogObserver(PersistentTabChannel channel);

  std::expected<void, BrowserProgramFailure> start(Deadline deadline);
  std::expected<void, BrowserProgramFailure> refresh();
  std::expected<void, BrowserProgramFailure> drainEvents();
  std::expected<void, BrowserProgramFailure> handleDialogOpening(const foundation::JsonObject& parameters,
                                                                 bool hasChildSession);
  std::expected<void, BrowserProgramFailure> handleDialogClosed(const foundation::JsonObject& parameters,
                                                                bool hasChildSession);
  std::expected<void, BrowserProgramFailure> handleFrameNavigated(const foundation::JsonObject& parameters);
  std::expected<void, BrowserProgramFailure> handleNavigatedWithinDocument(const foundation::JsonObject& parameters);
  std::expected<BrowserPageMainFrame, BrowserProgramFailure> readMainFrame(Deadline deadline) const;
  std::expected<std::string, BrowserProgramFailure> readFrameURL(const foundation::JsonObject& frame) const;
  std::expected<void, BrowserProgramFailure> requireSourceDocument(const BrowserPageMainFrame& expected,
                                                                   Deadline deadline) const;
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> respondWhileCapturing(
      const BrowserPersistentDialogState& state, const BrowserDialogResponseRequest& request,
      const BrowserProgramActionApprovalRequest& approval, Deadline commandDeadline);
  std::expected<Closure, BrowserProgramFailure> waitForClosure(const std::string& generationID, Deadline deadline,
                                                               const BrowserProgramActionApprovalRequest& approval);
  void endResponseCapture(const std::string& generationID);
  std::vector<BrowserProgramFailure> cleanUp(bool discardGoneTab);

  BrowserProgramFailure dialogFailed(BrowserDialogFailureKind kind, std::string evidence,
                                     bool responseDispatched = false) const;
  BrowserProgramFailure outcomeUnknown(const BrowserProgramActionApprovalRequest& approval, std::string reason) const;
  void poison(const std::string& generationID, const BrowserProgramFailure& failure);

  PersistentTabChannel channel_;
  BrowserPageMainFrame sourceDocument_{"uninitialized", "uninitialized", "about:blank"};
  std::optional<BrowserPersistentDialogState> currentState_;
  std::optional<std::string> lastClosedGenerationID_;
  std::optional<Closure> lastClosure_;
  std::optional<std::string> awaitedClosureGenerationID_;
  std::optional<std::string> poisonedGenerationID_;
  std::optional<BrowserProgramFailure> poisonedFailure_;
  std::int64_t eventCount_ = 0;
  std::optional<BrowserProgramFailure> terminalFailure_;
};

}  // namespace browser_provider
