#include "browser_provider/service/waits/observed_deferred_waits.hpp"

#include <ranges>

#include "browser_provider/page_waiters/file_chooser/file_chooser_lease_release.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/page_waiters/file_chooser/browser_file_chooser_waiter.hpp"
#include "browser_provider/page_waiters/navigation/browser_navigation_waiter.hpp"
#include "browser_provider/service/waits/deferred_wait_requests.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

// The runtime gives a wait this long past its deadline to report its own time-out.
constexpr std::chrono::seconds kCompletionGrace{2};

BrowserConnectionBrokerTarget connectionTargetOf(const BrowserPageTarget& target) {
  return {target.browserInstanceID, target.connectionID};
}

bool sameConnection(const BrowserPageTarget& left, const BrowserPageTarget& right) {
  return left.browserInstanceID == right.browserInstanceID && left.connectionID == right.connectionID;
}

template <class Waiters>
bool connectionHasWaiter(const Waiters& waiters, const BrowserPageTarget& target) {
  return std::ranges::any_of(waiters,
                             [&](const auto& entry) { return sameConnection(entry.second->target(), target); });
}

// Visits the waiters of one invocation in ascending request id; `visit` returns whether to remove one.
template <class Waiters, class Visit>
void visitInvocation(Waiters& waiters, std::string_view invocationID, Visit visit) {
  for (auto entry = waiters.begin(); entry != waiters.end();) {
    if (entry->second->invocationID() == invocationID && visit(entry->first, *entry->second)) {
      entry = waiters.erase(entry);
    } else {
      ++entry;
    }
  }
}

// Prepares the waiter and keeps it under its request id only when that succeeded.
template <class Waiters, class Waiter>
std::expected<void, BrowserProgramFailure> startWaiter(Waiters& waiters, std::string_view requestID,
                                                       std::unique_ptr<Waiter> waiter) {
  if (auto prepared = waiter->prepare(); !prepared) return std::unexpected(std::move(prepared.error()));
  waiters.emplace(std::string(requestID), std::move(waiter));
  return {};
}

Failure duplicateRequest() { return Failure::workerProtocolViolation("duplicate deferred browser request id"); }

std::chrono::steady_clock::time_point deadlineAfter(std::int64_t milliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

std::vector<std::string> codesOf(const std::vector<Failure>& failures) {
  std::vector<std::string> codes;
  for (const auto& failure : failures) codes.push_back(failure.code());
  return codes;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// One failure for the end of a run: an upload failure wins over a download failure, both over the
// navigation waiters' cleanup failures.
std::optional<Failure> foldedFailure(const std::vector<Failure>& failures) {
  if (failures.empty()) return std::nullopt;
  if (failures.size() == 1) return failures.front();
  const auto codes = codesOf(failures);
  const auto hasCode = [&](std::string_view code) { return std::ranges::find(codes, code) != codes.end(); };
  if (hasCode("browserProgram.browserFileUploadFailed")) {
    return Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::cleanupFailed, joined(codes),
                                            BrowserProgramJSONValue(foundation::Json(nullptr)), false);
  }
  if (hasCode("browserProgram.browserDownloadFailed")) {
    return Failure::browserDownloadFailed(BrowserDownloadFailureKind::cleanupFailed, joined(codes),
                                          BrowserProgramJSONValue(foundation::Json(nullptr)), true, std::nullopt);
  }
  return Failure::pageWaitCleanupFailed(codes.front(), joined({codes.begin() + 1, codes.end()}),
                                        "multiple navigation waiter cleanups failed");
}

// The connection of a file chooser or download wait: one such waiter per connection comes first, then the
// request id must be new to the map.
template <class Waiters, class PendingFailure>
std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, Failure> admitTabWait(
    const Waiters& waiters, const BrowserTabWaitRequest& request, std::string_view requestID,
    BrowserConnectionAcquiring& connections, PendingFailure alreadyPending) {
  if (connectionHasWaiter(waiters, request.target)) return std::unexpected(alreadyPending());
  if (waiters.contains(requestID)) return std::unexpected(duplicateRequest());
  return connections.acquireCachedConnection(connectionTargetOf(request.target));
}

}  // namespace

ObservedDeferredWaits::ObservedDeferredWaits(std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : broker_(std::move(broker)) {}

ObservedDeferredWaits::~ObservedDeferredWaits() { tearDown(); }

std::expected<BrowserDeferredWaits::Deadline, Failure> ObservedDeferredWaits::registerDeferredWait(
    std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,
    BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) {
  const std::string& invocationID = invocation.invocationID();
  if (method == "browser.page.waitForURL" || method == "browser.page.waitForLoadState") {
    return registerNavigationWait(method, arguments, requestID, invocationID, connections);
  }
  if (method == "browser.page.waitForFileChooser") {
    return registerFileChooserWait(arguments, requestID, invocationID, connections);
  }
  if (method == "browser.downloads.waitFor") {
    return registerDownloadWait(arguments, requestID, invocationID, connections);
  }
  return std::unexpected(Failure::browserMethodUnavailable(std::string(method)));
}

std::expected<BrowserDeferredWaits::Deadline, Failure> ObservedDeferredWaits::registerNavigationWait(
    std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,
    const std::string& invocationID, BrowserConnectionAcquiring& connections) {
  auto request = decodeNavigationWaitRequest(method, arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  if (navigations_.contains(requestID)) return std::unexpected(duplicateRequest());
  auto connection = connections.acquireCachedConnection(connectionTargetOf(request->target));
  if (!connection) return std::unexpected(std::move(connection.error()));
  const auto deadline = deadlineAfter(request->timeoutMilliseconds);
  if (auto started = startWaiter(navigations_, requestID,
                                 std::make_unique<CorvaneZurireviBrowserNavigationWaiter>(
                                     std::string(requestID), invocationID, *request, *connection, broker_));
      !started) {
    return std::unexpected(std::move(started.error()));
  }
  return deadline + kCompletionGrace;
}

std::expected<BrowserDeferredWaits::Deadline, Failure> ObservedDeferredWaits::registerFileChooserWait(
    const BrowserProgramJSONValue& arguments, std::string_view requestID, const std::string& invocationID,
    BrowserConnectionAcquiring& connections) {
  auto request = decodeFileChooserWaitRequest(arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto connection = admitTabWait(fileChoosers_, *request, requestID, connections, [&] {
    return Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::alreadyPendingForConnection,
                                            "one-file-chooser-waiter-per-connection", request->target.jsonValue(),
                                            false);
  });
  if (!connection) return std::unexpected(std::move(connection.error()));
  const auto deadline = deadlineAfter(request->timeoutMilliseconds);
  if (auto started = startWaiter(fileChoosers_, requestID,
                                 std::make_unique<CorvaneZurireviBrowserFileChooserWaiter>(
                                     std::string(requestID), invocationID, request->target,
                                     request->timeoutMilliseconds, *connection, broker_));
      !started) {
    return std::unexpected(std::move(started.error()));
  }
  fileChooserConnections_.insert_or_assign(std::string(requestID), *connection);
  return deadline + kCompletionGrace;
}

std::expected<BrowserDeferredWaits::Deadline, Failure> ObservedDeferredWaits::registerDownloadWait(
    const BrowserProgramJSONValue& arguments, std::string_view requestID, const std::string& invocationID,
    BrowserConnectionAcquiring& connections) {
  auto request = decodeDownloadWaitRequest(arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto connection = admitTabWait(downloads_, *request, requestID, connections, [&] {
    return Failure::browserDownloadFailed(BrowserDownloadFailureKind::alreadyPendingForConnection,
                                          "one-download-waiter-per-connection", request->target.jsonValue(), false,
                                          std::nullopt);
  });
  if (!connection) return std::unexpected(std::move(connection.error()));
  const auto deadline = clock_.now() + std::chrono::milliseconds(request->timeoutMilliseconds);
  if (auto started = startWaiter(downloads_, requestID,
                                 std::make_unique<CorvaneZurireviBrowserDownloadWaiter>(
                                     std::string(requestID), invocationID, request->target, *connection, broker_,
                                     deadline, clock_));
      !started) {
    return std::unexpected(std::move(started.error()));
  }
  return deadline + kCompletionGrace;
}

std::vector<BrowserProgramDeferredBrowserCompletion> ObservedDeferredWaits::collectDeferredCompletions(
    std::string_view invocationID) {
  std::vector<BrowserProgramDeferredBrowserCompletion> completions;
  const auto complete = [&](const std::string& requestID, auto result) {
    if (result) {
      completions.push_back({requestID, BrowserProgramJSONValue(std::move(*result))});
    } else {
      completions.push_back({requestID, std::move(result.error())});
    }
  };
  visitInvocation(downloads_, invocationID, [&](const std::string& requestID, auto& waiter) {
    auto result = waiter.poll();
    if (result) complete(requestID, std::move(*result));
    return result.has_value();
  });
  visitInvocation(fileChoosers_, invocationID, [&](const std::string& requestID, auto& waiter) {
    auto result = waiter.poll();
    if (!result) return false;
    auto connection = fileChooserConnections_.extract(requestID).mapped();
    if (!result->has_value()) {
      completions.push_back({requestID, std::move(result->error())});
      return true;
    }
    const BrowserFileChooserBinding& binding = **result;
    completions.push_back({requestID, BrowserProgramJSONValue(foundation::JsonObject{
                                          {"fileChooserId", binding.identifier}, {"isMultiple", binding.isMultiple}})});
    const std::lock_guard held(activeFileChoosersLock_);
    activeFileChoosers_.insert_or_assign(binding.identifier, BrowserActiveFileChooser{binding, std::move(connection)});
    return true;
  });
  visitInvocation(navigations_, invocationID, [&](const std::string& requestID, auto& waiter) {
    auto result = waiter.poll();
    if (result) complete(requestID, std::move(*result));
    return result.has_value();
  });
  return completions;
}

void ObservedDeferredWaits::extendDeferredWaitDeadlines(std::string_view invocationID,
                                                        std::chrono::duration<double> interval) {
  const auto extend = [&](auto& waiters) {
    visitInvocation(waiters, invocationID, [&](const std::string&, auto& waiter) {
      waiter.extendDeadline(interval);
      return false;
    });
  };
  extend(downloads_);
  extend(fileChoosers_);
  extend(navigations_);
}

std::vector<Failure> ObservedDeferredWaits::releaseActiveFileChoosers(std::string_view invocationID) {
  std::vector<BrowserActiveFileChooser> released;
  {
    const std::lock_guard held(activeFileChoosersLock_);
    for (auto entry = activeFileChoosers_.begin(); entry != activeFileChoosers_.end();) {
      if (entry->second.binding.invocationID != invocationID) {
        ++entry;
        continue;
      }
      released.push_back(std::move(entry->second));
      entry = activeFileChoosers_.erase(entry);
    }
  }
  std::vector<Failure> failures;
  for (const auto& active : released) {
    if (auto failure = releaseFileChooserLease(*active.connection, active.binding)) failures.push_back(*failure);
  }
  return failures;
}

std::optional<Failure> ObservedDeferredWaits::cancelDeferredWaits(std::string_view invocationID) {
  std::vector<Failure> failures;
  visitInvocation(downloads_, invocationID, [&](const std::string&, auto& waiter) {
    const auto cleanup = waiter.cancel();
    if (!cleanup.empty()) {
      failures.push_back(withCleanupFailures(cleanup.front(), "downloadCleanup", {cleanup.begin() + 1, cleanup.end()}));
    }
    return true;
  });
  visitInvocation(fileChoosers_, invocationID, [&](const std::string& requestID, auto& waiter) {
    const auto cleanup = waiter.cancel();
    fileChooserConnections_.erase(requestID);
    if (!cleanup.empty()) {
      failures.push_back(Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::cleanupFailed,
                                                          joined(codesOf(cleanup)), waiter.target().jsonValue(),
                                                          false));
    }
    return true;
  });
  for (auto& failure : releaseActiveFileChoosers(invocationID)) failures.push_back(std::move(failure));
  visitInvocation(navigations_, invocationID, [&](const std::string&, auto& waiter) {
    if (auto failure = waiter.cancel()) failures.push_back(std::move(*failure));
    return true;
  });
  return foldedFailure(failures);
}

void ObservedDeferredWaits::tearDown() {
  for (auto& [id, waiter] : downloads_) (void)waiter->cancel();
  for (auto& [id, waiter] : fileChoosers_) (void)waiter->cancel();
  for (auto& [id, waiter] : navigations_) (void)waiter->cancel();
  std::map<std::string, BrowserActiveFileChooser, std::less<>> active;
  {
    const std::lock_guard held(activeFileChoosersLock_);
    active.swap(activeFileChoosers_);
  }
  for (auto& [id, chooser] : active) (void)releaseFileChooserLease(*chooser.connection, chooser.binding);
  downloads_.clear();
  fileChoosers_.clear();
  fileChooserConnections_.clear();
  navigations_.clear();
}

const BrowserFileChooserBinding* ObservedDeferredWaits::activeFileChooser(std::string_view identifier) const {
  const std::lock_guard held(activeFileChoosersLock_);
  const auto found = activeFileChoosers_.find(identifier);
  return found == activeFileChoosers_.end() ? nullptr : &found->second.binding;
}

std::vector<CorvaneZurireviBrowserDownloadWaiter*> ObservedDeferredWaits::pendingDownloadWaiters() {
  std::vector<CorvaneZurireviBrowserDownloadWaiter*> pending;
  for (const auto& [requestID, waiter] : downloads_) {
    if (!waiter->finished()) pending.push_back(waiter.get());
  }
  return pending;
}

std::optional<BrowserActiveFileChooser> ObservedDeferredWaits::findActiveFileChooser(std::string_view identifier) const {
  const std::lock_guard held(activeFileChoosersLock_);
  const auto found = activeFileChoosers_.find(identifier);
  if (found == activeFileChoosers_.end()) return std::nullopt;
  return found->second;
}

std::optional<BrowserActiveFileChooser> ObservedDeferredWaits::takeActiveFileChooser(std::string_view identifier) {
  const std::lock_guard held(activeFileChoosersLock_);
  const auto found = activeFileChoosers_.find(identifier);
  if (found == activeFileChoosers_.end()) return std::nullopt;
  auto taken = std::move(found->second);
  activeFileChoosers_.erase(found);
  return taken;
}

std::size_t ObservedDeferredWaits::pendingCount() const {
  return downloads_.size() + fileChoosers_.size() + navigations_.size();
}

}  // namespace browser_provider
