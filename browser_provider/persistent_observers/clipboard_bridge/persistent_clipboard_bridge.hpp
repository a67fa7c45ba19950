#pragma once
// The bridge that points one tab's `navigator.clipboard` at the virtual clipboard the broker keeps for this
// process. It holds, from `install` to `uninstall`, the tab's debugger lease, a "Runtime.bindingCalled"
// subscription (which the broker reads), a DevTools binding and a new-document script, each recorded as
// it is obtained so that uninstalling undoes exactly what installing did.
//
// A page is answered only while a program's clipboard or paste call has the bridge open (`openForCall`):
// the broker answers the binding only while it is registered, and it is registered only then, for the
// main frame's page context of the installed document alone (learnt at install from a probe call of the
// binding); other frames and isolated worlds of the tab that hold the binding are never answered. The
// page script gives the binding to the main frame's documents alone, and an open refuses once the main
// frame holds another document than the one the bridge was installed in, or the connection is not the one
// it was installed on; the service then replaces the bridge, which learns the new document's context.
//
// One caller at a time; no lock, no thread. Every call blocks on the broker client.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"

namespace browser_provider {

class CorvaneZurireviPersistentClipboardBridge {
 public:
  using Deadline = PersistentTabChannel::Deadline;
  static constexpr std::chrono::seconds kUninstallTime{10};
  // How long the installation waits for the page's probe call to come back as an event.
  static constexpr std::chrono::seconds kProbeTime{5};
  static constexpr std::string_view kPageGlobal = "__dursaBarClipboardBridge";

  // Checks the tab, takes its lease, subscribes, adds the binding and the page script and confirms the
  // script runs in the main frame. A failing step is undone with everything before it and reported as
  // zurireviResponseInvalid ("browser.page.clipboard", "installation-failed; <step failure>; cleanup=<what
  // the undo reported, or complete>").
  static std::expected<std::shared_ptr<CorvaneZurireviPersistentClipboardBridge>, BrowserProgramFailure> install(
      BrowserPageTarget target, std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
      std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, Deadline deadline);

  // Undoes what installing achieved, every step run; with `skipPageCleanup` (the tab is going away) no
  // DevTools command is sent and the lease is dropped as a gone tab's. The failures joined with "; ", or
  // nothing. A second call sends nothing and returns the first one's result.
  std::optional<std::string> uninstall(bool skipPageCleanup);

  // Lets the tab's main-frame page reach the virtual clipboard until `closeAfterCall`: registers the
  // binding with the broker. Refused with "installed-bridge-unavailable" when the bridge is closed, the
  // connection is not `current` or not live, or the main frame's document is no longer the installed one.
  std::expected<void, BrowserProgramFailure> openForCall(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>& current, Deadline deadline);
  // Takes the page's road away again; the broker's refusal (an answer still on its way, say) or nothing.
  // Without an open, nothing is sent.
  std::optional<BrowserProgramFailure> closeAfterCall();

  // The virtual clipboard's items as the broker returns them; "bridge-unavailable" when the bridge is
  // closed or its connection is not live.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readClipboard();
  // One DevTools command to the tab; a result that is not an object, or carries "exceptionDetails", is
  // zurireviResponseInvalid ("browser.page.clipboard", "<method>-response-invalid").
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> sendCommand(std::string_view method,
                                                                            const foundation::Json& parameters,
                                                                            Deadline deadline) const;

  const BrowserPageTarget& target() const { return channel_.target(); }
  const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection() const { return channel_.connection(); }
  const std::string& bindingName() const { return bindingName_; }
  bool closed() const { return closed_; }
  bool isOpenForCall() const { return registered_; }
  const std::optional<std::string>& closeFailure() const { return closeFailure_; }

 private:
  CorvaneZurireviPersistentClipboardBridge(PersistentTabChannel channel,
                                           std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker,
                                           std::string bindingName);

  std::expected<void, BrowserProgramFailure> installSteps(Deadline deadline);
  std::expected<std::string, BrowserProgramFailure> mainFrameDocument(Deadline deadline) const;
  // The execution context of the binding call carrying `probe`, read from the bridge's subscription.
  std::expected<std::int64_t, BrowserProgramFailure> probedContext(std::string_view probe, Deadline deadline) const;
  void undoPageSide(std::vector<BrowserProgramFailure>& failures, Deadline deadline);

  PersistentTabChannel channel_;
  const std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  const std::string bindingName_;
  const std::string quotedBindingName_;
  std::optional<std::string> scriptID_;
  // The main frame's loader when the script was confirmed: the document the bridge serves.
  std::optional<std::string> installedDocument_;
  // Its main-frame page context: the only one the broker answers.
  std::int64_t installedContext_ = 0;
  bool registered_ = false;
  bool bindingAdded_ = false;
  bool closed_ = false;
  std::optional<std::string> closeFailure_;
};

// A new binding name: "__dursaBarClipboard_" and a random UUID in upper case without its hyphens.
std::string newClipboardBindingName();

// The confirmation evaluated in the main frame: true when the bridge of `bindingName` runs there, after it
// called its binding with `probe`.
std::string clipboardBridgeConfirmation(std::string_view bindingName, std::string_view probe);

// A failure as installation evidence quotes it: the case name and its details in parentheses.
std::string clipboardBridgeFailureText(const BrowserProgramFailure& failure);

}  // namespace browser_provider
