// How a download waiter ends: its result with the release of everything it holds, the time-out, and the
// translation of any failure met while watching into a download failure.
#include <exception>

#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

namespace {

// One release step: a failure kept as it is, anything else thrown reported under the step's name.
template <class Step>
void releaseStep(std::vector<BrowserProgramFailure>& failures, std::string_view name, Step&& step) {
  try {
    if (auto released = step(); !released) failures.push_back(std::move(released.error()));
  } catch (const std::exception&) {
    failures.push_back(
        BrowserProgramFailure::zurireviResponseInvalid(std::string(name), "unexpected-download-cleanup-failure"));
  }
}

template <class Value>
std::expected<void, BrowserProgramFailure> withoutValue(std::expected<Value, BrowserProgramFailure> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return {};
}

}  // namespace

std::string failureEvidenceText(const BrowserProgramFailure& failure) {
  const auto evidence = encodedData(failure.evidenceJSON());
  if (!evidence) return failure.code();
  return failure.code() + ":" + *evidence;
}

BrowserProgramFailure CorvaneZurireviBrowserDownloadWaiter::downloadFailure(BrowserDownloadFailureKind kind,
                                                                            std::string evidence) const {
  return Failure::browserDownloadFailed(kind, std::move(evidence), target_.jsonValue(),
                                        seen_.downloadResponseContinued || seen_.downloadID.has_value(),
                                        seen_.downloadID);
}

BrowserProgramFailure CorvaneZurireviBrowserDownloadWaiter::timeoutFailure() const {
  if (seen_.downloadResponseContinued) {
    return downloadFailure(Kind::timedOutAfterStart, "download-terminal-event-not-observed-before-timeout");
  }
  return downloadFailure(Kind::timedOutBeforeStart, "matching-download-response-not-observed-before-timeout");
}

BrowserProgramFailure CorvaneZurireviBrowserDownloadWaiter::asDownloadFailure(
    const BrowserProgramFailure& failure) const {
  const auto innermost = failure.innermostFailure().kind();
  if (innermost == Failure::Case::programCancelled || innermost == Failure::Case::outcomeUnknownAfterDispatch ||
      innermost == Failure::Case::browserDownloadFailed) {
    return failure;
  }
  const Kind kind = seen_.expectedDownloadURL ? Kind::downloadEventInvalid : Kind::responseInterceptionInvalid;
  return failure.replacingInnermostFailure(downloadFailure(kind, failureEvidenceText(failure)));
}

CorvaneZurireviBrowserDownloadWaiter::Result CorvaneZurireviBrowserDownloadWaiter::finish(Result result) {
  if (finished_) return result;
  finished_ = true;
  auto failures = releaseResources();
  if (failures.empty()) return result;
  if (!result) return std::unexpected(withCleanupFailures(std::move(result.error()), "downloadCleanup", failures));
  // A success whose release failed is no success: the first release failure takes its place.
  const std::vector<Failure> later(failures.begin() + 1, failures.end());
  return std::unexpected(withCleanupFailures(std::move(failures.front()), "downloadCleanup", later));
}

std::vector<BrowserProgramFailure> CorvaneZurireviBrowserDownloadWaiter::releaseResources() {
  const TimePoint cleanupDeadline = clock_->now() + kCleanupTime;
  std::vector<BrowserProgramFailure> failures;
  if (held_.pausedRequestID) {
    releaseStep(failures, "Fetch.failRequest", [&]() -> std::expected<void, BrowserProgramFailure> {
      auto failed = sendCommand("Fetch.failRequest",
                                {{"requestId", *held_.pausedRequestID}, {"errorReason", "Aborted"}}, cleanupDeadline);
      if (failed) held_.pausedRequestID.reset();
      return withoutValue(std::move(failed));
    });
  }
  if (held_.fetchEnabled) {
    releaseStep(failures, "Fetch.disable", [&]() -> std::expected<void, BrowserProgramFailure> {
      auto disabled = sendCommand("Fetch.disable", {}, cleanupDeadline);
      if (disabled) held_.fetchEnabled = false;
      return withoutValue(std::move(disabled));
    });
  }
  const auto unsubscribe = [&](std::optional<std::string>& subscription, std::string_view name, bool downloads) {
    if (!subscription) return;
    releaseStep(failures, name, [&]() -> std::expected<void, BrowserProgramFailure> {
      auto ended = downloads ? channel_.connection()->unsubscribeDownloadEvents(*subscription, cleanupDeadline)
                             : channel_.connection()->unsubscribeDebuggerEvents(*subscription, cleanupDeadline);
      if (ended) subscription.reset();
      return ended;
    });
  };
  unsubscribe(held_.changedSubscriptionID, "downloads.onChanged", true);
  unsubscribe(held_.createdSubscriptionID, "downloads.onCreated", true);
  unsubscribe(held_.debuggerSubscriptionID, "debugger.onEvent", false);
  if (held_.debuggerLeaseAcquired) {
    releaseStep(failures, "debugger.detach", [&]() -> std::expected<void, BrowserProgramFailure> {
      auto released = channel_.connection()->releaseDebuggerLease(target_.tabID, cleanupDeadline);
      if (released) held_.debuggerLeaseAcquired = false;
      return released;
    });
  }
  if (cleanupLeavesTabUnknown(failures)) channel_.connection()->invalidate();
  return failures;
}

}  // namespace browser_provider
