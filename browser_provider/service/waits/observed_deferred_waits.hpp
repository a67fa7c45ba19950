#pragma once
// The deferred waits over the page waiters: one registry per waiter kind keyed by the runtime's request
// id, at most one file chooser and one download waiter per browser connection (whatever invocation holds
// it), completions collected per invocation, and everything of an invocation cancelled at its end with
// the failures folded into one. The file choosers the waits found stay active until the run ends. The
// time an invocation spends in a user's form moves its pending waiters' deadlines later by as much.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "browser_provider/approvals/upload/browser_file_chooser_binding.hpp"
#include "browser_provider/service/owners/browser_deferred_waits.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {

class CorvaneZurireviBrowserConnectionBrokerClient;
class CorvaneZurireviBrowserDownloadWaiter;
class CorvaneZurireviBrowserFileChooserWaiter;
class CorvaneZurireviBrowserNavigationWaiter;

class ObservedDeferredWaits final : public BrowserDeferredWaits {
 public:
  // `broker`: the client the waiters' connections speak through.
  explicit ObservedDeferredWaits(std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker);
  ~ObservedDeferredWaits() override;
  ObservedDeferredWaits(const ObservedDeferredWaits&) = delete;
  ObservedDeferredWaits& operator=(const ObservedDeferredWaits&) = delete;

  std::expected<Deadline, BrowserProgramFailure> registerDeferredWait(std::string_view method,
                                                                      const BrowserProgramJSONValue& arguments,
                                                                      std::string_view requestID,
                                                                      BrowserProgramInvocationContext& invocation,
                                                                      BrowserConnectionAcquiring& connections) override;
  std::vector<BrowserProgramDeferredBrowserCompletion> collectDeferredCompletions(
      std::string_view invocationID) override;
  void extendDeferredWaitDeadlines(std::string_view invocationID, std::chrono::duration<double> interval) override;
  std::optional<BrowserProgramFailure> cancelDeferredWaits(std::string_view invocationID) override;
  std::vector<CorvaneZurireviBrowserDownloadWaiter*> pendingDownloadWaiters() override;
  void tearDown() override;

  // A chooser a wait found, by its identifier, until the end of its run releases it or an upload takes it.
  const BrowserFileChooserBinding* activeFileChooser(std::string_view identifier) const;
  std::optional<BrowserActiveFileChooser> findActiveFileChooser(std::string_view identifier) const override;
  std::optional<BrowserActiveFileChooser> takeActiveFileChooser(std::string_view identifier) override;
  // The waits still pending (all kinds).
  std::size_t pendingCount() const;

 private:
  std::expected<Deadline, BrowserProgramFailure> registerNavigationWait(std::string_view method,
                                                                        const BrowserProgramJSONValue& arguments,
                                                                        std::string_view requestID,
                                                                        const std::string& invocationID,
                                                                        BrowserConnectionAcquiring& connections);
  std::expected<Deadline, BrowserProgramFailure> registerFileChooserWait(const BrowserProgramJSONValue& arguments,
                                                                         std::string_view requestID,
                                                                         const std::string& invocationID,
                                                                         BrowserConnectionAcquiring& connections);
  std::expected<Deadline, BrowserProgramFailure> registerDownloadWait(const BrowserProgramJSONValue& arguments,
                                                                      std::string_view requestID,
                                                                      const std::string& invocationID,
                                                                      BrowserConnectionAcquiring& connections);
  std::vector<BrowserProgramFailure> releaseActiveFileChoosers(std::string_view invocationID);

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  foundation::SystemClock clock_;
  std::map<std::string, std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter>, std::less<>> downloads_;
  std::map<std::string, std::unique_ptr<CorvaneZurireviBrowserFileChooserWaiter>, std::less<>> fileChoosers_;
  std::map<std::string, std::unique_ptr<CorvaneZurireviBrowserNavigationWaiter>, std::less<>> navigations_;
  // The connection each active chooser's lease was taken on, beside its binding. An upload takes its chooser
  // on the thread of its own call, so the map has a lock of its own.
  mutable std::mutex activeFileChoosersLock_;
  std::map<std::string, BrowserActiveFileChooser, std::less<>> activeFileChoosers_;
  // The connection of each pending file chooser wait, for the chooser it finds.
  std::map<std::string, std::shared_ptr<CorvaneZurireviBrowserConnection>, std::less<>> fileChooserConnections_;
};

}  // namespace browser_provider
