#include "browser_provider/page_waiters/navigation/browser_navigation_waiter.hpp"

#include <set>

#include "browser_provider/page_waiters/navigation/navigation_frame_reads.hpp"

namespace browser_provider {

namespace {

using foundation::JsonArray;
using foundation::JsonObject;
using Clock = BrowserConnectionClock;

const std::set<std::string, std::less<>>& navigationEventMethods() {
  static const std::set<std::string, std::less<>> methods{"Page.frameNavigated", "Page.navigatedWithinDocument",
                                                          "Page.domContentEventFired", "Page.loadEventFired",
                                                          "Page.lifecycleEvent"};
  return methods;
}

// "commit" asks for the URL alone, as no state does.
bool waitsForURLAlone(const std::optional<std::string>& waitUntil) { return !waitUntil || *waitUntil == "commit"; }

bool isLoadEvent(std::string_view method) {
  return method == "Page.domContentEventFired" || method == "Page.loadEventFired" || method == "Page.lifecycleEvent";
}

}  // namespace

CorvaneZurireviBrowserNavigationWaiter::CorvaneZurireviBrowserNavigationWaiter(
    std::string requestID, std::string invocationID, const BrowserNavigationWaitRequest& request,
    std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : requestID_(std::move(requestID)),
      invocationID_(std::move(invocationID)),
      target_(request.target),
      deadline_(Clock::now() + std::chrono::milliseconds(request.timeoutMilliseconds)),
      channel_(request.target, std::move(connection), std::move(broker)),
      kind_(request.kind),
      timeoutMilliseconds_(request.timeoutMilliseconds) {
  if (const auto* url = std::get_if<BrowserNavigationURLWait>(&kind_)) pattern_.emplace(url->pattern);
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserNavigationWaiter::prepare() {
  auto prepared = prepareSteps();
  if (prepared) return {};
  return std::unexpected(
      withCleanupFailures(std::move(prepared.error()), "navigationWaiterPreparationCleanup", releaseResources()));
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserNavigationWaiter::prepareSteps() {
  auto listed = channel_.tabIsListed(deadline_.at());
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (!*listed) {
    return std::unexpected(BrowserProgramFailure::pageWaitObservationInvalid("navigation-wait-target-tab-not-found"));
  }
  auto leased = channel_.connection()->acquireDebuggerLease(target_.tabID, deadline_.at());
  if (!leased) return std::unexpected(std::move(leased.error()));
  debuggerLeaseAcquired_ = true;
  if (auto tested = testCurrentState(); !tested) return tested;
  // The lease stays until the first poll hands the result out; no subscription is needed.
  if (readyResult_) return {};
  auto subscription =
      channel_.connection()->subscribeDebuggerEvents(target_.tabID, deadline_.at(), false, navigationEventMethods());
  if (!subscription) return std::unexpected(std::move(subscription.error()));
  subscriptionID_ = std::move(*subscription);
  auto enabled = channel_.sendCommand("Page.enable", JsonObject{}, deadline_.at());
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  // The page reports navigations from Page.enable on: one that ended since the first read shows in a second.
  return testCurrentState();
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserNavigationWaiter::testCurrentState() {
  auto mainFrame = readNavigationMainFrame(channel_, deadline_.at());
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  sourceFrameID_ = mainFrame->frameID;
  auto holds = conditionHolds(mainFrame->url);
  if (!holds) return std::unexpected(std::move(holds.error()));
  if (*holds) readyResult_ = successValue(mainFrame->url, "currentState");
  return {};
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviBrowserNavigationWaiter::conditionHolds(
    const std::string& url) {
  if (const auto* loadState = std::get_if<BrowserNavigationLoadStateWait>(&kind_)) {
    return isLoadStateSatisfied(channel_, loadState->state, deadline_.at());
  }
  const auto& wait = std::get<BrowserNavigationURLWait>(kind_);
  if (!pattern_->matches(url)) return false;
  if (waitsForURLAlone(wait.waitUntil)) return true;
  return isLoadStateSatisfied(channel_, *wait.waitUntil, deadline_.at());
}

std::expected<bool, BrowserProgramFailure> CorvaneZurireviBrowserNavigationWaiter::eventSatisfiesWait(
    const CorvaneZurireviDebuggerLifecycleEvent& event) {
  if (const auto* loadState = std::get_if<BrowserNavigationLoadStateWait>(&kind_)) {
    if (event.method == "Page.loadEventFired") return true;
    return loadState->state == "domcontentloaded" && event.method == "Page.domContentEventFired";
  }
  const auto& wait = std::get<BrowserNavigationURLWait>(kind_);
  auto url = navigatedURL(event.method, event.parameters, sourceFrameID_);
  if (!url) return std::unexpected(std::move(url.error()));
  if (waitsForURLAlone(wait.waitUntil)) return *url && pattern_->matches(**url);
  if (!*url) {
    // A load event names no URL: the frame tree says where the document is now.
    if (!isLoadEvent(event.method)) return false;
    auto mainFrame = readNavigationMainFrame(channel_, deadline_.at());
    if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
    *url = std::move(mainFrame->url);
  }
  if (!pattern_->matches(**url)) return false;
  return isLoadStateSatisfied(channel_, *wait.waitUntil, deadline_.at());
}

std::expected<std::optional<BrowserProgramJSONValue>, BrowserProgramFailure>
CorvaneZurireviBrowserNavigationWaiter::drainEvents() {
  if (!subscriptionID_) {
    return std::unexpected(BrowserProgramFailure::pageWaitObservationInvalid("navigation-wait-subscription-missing"));
  }
  for (;;) {
    auto event = channel_.dequeueEvent(*subscriptionID_);
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return std::nullopt;
    auto satisfies = eventSatisfiesWait(**event);
    if (!satisfies) return std::unexpected(std::move(satisfies.error()));
    if (!*satisfies) continue;
    auto mainFrame = readNavigationMainFrame(channel_, deadline_.at());
    if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
    return successValue(mainFrame->url, (*event)->method);
  }
}

BrowserProgramFailure CorvaneZurireviBrowserNavigationWaiter::timedOut() const {
  if (const auto* loadState = std::get_if<BrowserNavigationLoadStateWait>(&kind_)) {
    return BrowserProgramFailure::pageWaitTimedOut("load", loadState->state, timeoutMilliseconds_, "not-satisfied");
  }
  return BrowserProgramFailure::pageWaitTimedOut("url", pattern_->text(), timeoutMilliseconds_, "not-satisfied");
}

std::optional<CorvaneZurireviBrowserNavigationWaiter::Result> CorvaneZurireviBrowserNavigationWaiter::observe() {
  auto drained = drainEvents();
  if (!drained) return std::unexpected(std::move(drained.error()));
  if (*drained) return std::move(**drained);
  if (Clock::now() >= deadline_.at()) return std::unexpected(timedOut());
  auto awaited = channel_.awaitEvents(deadline_.at());
  if (!awaited) return std::unexpected(std::move(awaited.error()));
  drained = drainEvents();
  if (!drained) return std::unexpected(std::move(drained.error()));
  if (*drained) return std::move(**drained);
  if (Clock::now() >= deadline_.at()) return std::unexpected(timedOut());
  return std::nullopt;
}

std::optional<CorvaneZurireviBrowserNavigationWaiter::Result> CorvaneZurireviBrowserNavigationWaiter::poll() {
  if (finished_) return std::nullopt;
  if (readyResult_) return finish(*readyResult_);
  auto observed = observe();
  if (!observed) return std::nullopt;
  return finish(std::move(*observed));
}

std::optional<BrowserProgramFailure> CorvaneZurireviBrowserNavigationWaiter::cancel() {
  if (finished_) return std::nullopt;
  finished_ = true;
  const auto failures = releaseResources();
  if (failures.empty()) return std::nullopt;
  return BrowserProgramFailure::pageWaitCleanupFailed("navigation-wait-cancelled", joinedFailureCodes(failures),
                                                      "navigation waiter cleanup failed");
}

CorvaneZurireviBrowserNavigationWaiter::Result CorvaneZurireviBrowserNavigationWaiter::finish(Result result) {
  finished_ = true;
  const auto failures = releaseResources();
  if (failures.empty()) return result;
  if (!result) {
    return std::unexpected(withCleanupFailures(std::move(result.error()), "navigationWaiterCleanup", failures));
  }
  return std::unexpected(BrowserProgramFailure::pageWaitCleanupFailed(
      "navigation-wait-succeeded", joinedFailureCodes(failures), "navigation waiter cleanup failed"));
}

std::vector<BrowserProgramFailure> CorvaneZurireviBrowserNavigationWaiter::releaseResources() {
  const auto cleanupDeadline = Clock::now() + PersistentTabChannel::kCleanupTime;
  std::vector<BrowserProgramFailure> failures;
  // The subscription goes before the lease, whatever happened to it.
  if (subscriptionID_) {
    auto ended = channel_.connection()->unsubscribeDebuggerEvents(*subscriptionID_, cleanupDeadline);
    if (!ended) failures.push_back(std::move(ended.error()));
    subscriptionID_.reset();
  }
  if (debuggerLeaseAcquired_) {
    auto released = channel_.connection()->releaseDebuggerLease(target_.tabID, cleanupDeadline);
    if (!released) failures.push_back(std::move(released.error()));
    debuggerLeaseAcquired_ = false;
  }
  return failures;
}

BrowserProgramJSONValue CorvaneZurireviBrowserNavigationWaiter::successValue(const std::string& url,
                                                                              std::string_view triggeringEvent) const {
  return JsonObject{{"status", "succeeded"},
                    {"target", target_.jsonValue()},
                    {"url", url},
                    {"triggeringEvent", std::string(triggeringEvent)},
                    {"contentTrust", "untrustedBrowserContent"},
                    {"uncertainty", JsonArray{}},
                    {"availableNextSteps", JsonArray{}},
                    {"decisionRequired", false}};
}

}  // namespace browser_provider
