#pragma once
// The owner of the deferred waits: the four wait methods never reach execution; they register a waiter
// of the invocation and complete later.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "browser_provider/approvals/upload/browser_file_chooser_binding.hpp"
#include "browser_provider/service/browser_program_deferred_browser_completion.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

class CorvaneZurireviBrowserDownloadWaiter;

// "browser.page.waitForURL", "browser.page.waitForLoadState", "browser.page.waitForFileChooser",
// "browser.downloads.waitFor".
bool isDeferredWaitMethod(std::string_view method);

// A file chooser a wait found, with the connection its debugger lease was taken on.
struct BrowserActiveFileChooser {
  BrowserFileChooserBinding binding;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
};

class BrowserDeferredWaits {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  virtual ~BrowserDeferredWaits() = default;

  // Called for the wait methods only: the waiter's completion time.
  virtual std::expected<Deadline, BrowserProgramFailure> registerDeferredWait(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) = 0;
  virtual std::vector<BrowserProgramDeferredBrowserCompletion> collectDeferredCompletions(
      std::string_view invocationID) = 0;
  virtual void extendDeferredWaitDeadlines(std::string_view invocationID, std::chrono::duration<double> interval) = 0;
  virtual std::optional<BrowserProgramFailure> cancelDeferredWaits(std::string_view invocationID) = 0;
  // The download waits not ended yet, in the order of their request ids: a locator media download binds
  // those of its program call and tab to the download it starts. None without download waits.
  virtual std::vector<CorvaneZurireviBrowserDownloadWaiter*> pendingDownloadWaiters() { return {}; }
  // Cleans up every waiter (teardown).
  virtual void tearDown() = 0;

  // The active chooser of `identifier`, left active; none for waits that find no choosers.
  virtual std::optional<BrowserActiveFileChooser> findActiveFileChooser(std::string_view) const {
    return std::nullopt;
  }
  // The same, no longer active: its lease is the taker's to give back. A chooser is taken once.
  virtual std::optional<BrowserActiveFileChooser> takeActiveFileChooser(std::string_view) { return std::nullopt; }
};

}  // namespace browser_provider
