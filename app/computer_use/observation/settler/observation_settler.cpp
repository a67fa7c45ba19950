#include "app/computer_use/observation/settler/observation_settler.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/computer_use/observation/shared/observation_sleep.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

constexpr std::array<std::string_view, 10> kSettleNotifications{
    "AXTitleChanged", "AXLayoutChanged",  "AXFocusedWindowChanged", "AXFocusedUIElementChanged",
    "AXElementBusyChanged", "AXMenuOpened", "AXSheetCreated", "AXWindowCreated", "AXCreated", "AXUIElementDestroyed"};
constexpr std::string_view kScrollNotification = "AXValueChanged";

// The time of the last notification: stamped by the handler on the main context, read by the settle.
struct NotificationStamp {
  explicit NotificationStamp(const foundation::Clock& source) : clock(source), last(source.now()) {}
  void stamp() {
    const std::lock_guard lock(mutex);
    last = clock.now();
  }
  foundation::Clock::TimePoint read() {
    const std::lock_guard lock(mutex);
    return last;
  }
  const foundation::Clock& clock;
  std::mutex mutex;
  foundation::Clock::TimePoint last;
};

foundation::Json outcome(std::string_view status, foundation::Clock::Duration elapsed) {
  return foundation::JsonObject{{"status", std::string(status)},
                         {"method", "accessibilityNotifications"},
                         {"elapsedMs", std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()}};
}

}  // namespace

struct MacOSComputerObservationSettler::Observation {
  std::int32_t processID = 0;
  bool includingScrollEvents = false;
  platform::AccessibilityElement application;
  std::optional<platform::AccessibilityObserverToken> observer;
  std::vector<std::string> registered;
  bool partial = false;
  std::shared_ptr<NotificationStamp> lastNotification;

  // On the blocking pool. False when no observer could be made or no notification was accepted.
  bool start(platform::AccessibilityClient& client) {
    std::weak_ptr<NotificationStamp> stamp = lastNotification;
    auto made = client.createObserver(processID, [stamp](const platform::AccessibilityNotification&) {
      if (const auto target = stamp.lock()) target->stamp();
    });
    if (!made) return false;
    observer = *made;
    std::vector<std::string_view> names(kSettleNotifications.begin(), kSettleNotifications.end());
    if (includingScrollEvents) names.push_back(kScrollNotification);
    for (const auto name : names) {
      if (client.addNotification(*observer, application, name)) {
        registered.emplace_back(name);
      } else {
        partial = true;
      }
    }
    if (registered.empty()) return false;
    lastNotification->stamp();
    return true;
  }

  // On the blocking pool; also after a registration that failed part-way.
  void tearDown(platform::AccessibilityClient& client) {
    if (!observer) return;
    for (const auto& name : registered) (void)client.removeNotification(*observer, application, name);
    client.destroyObserver(*observer);
    registered.clear();
    observer.reset();
  }
};

MacOSComputerObservationSettler::MacOSComputerObservationSettler(const boost::asio::any_io_executor& executor, Parts parts)
    : Actor(executor), parts_(std::move(parts)) {}

boost::asio::awaitable<void> MacOSComputerObservationSettler::registerSettle(ComputerToolCallScope scope,
                                                                            platform::ProcessInstanceIdentity process) {
  return onStrand([this, scope = std::move(scope), process]() -> boost::asio::awaitable<void> {
    std::erase_if(pending_, [&](const Pending& entry) {
      return entry.scope == scope && entry.process.processID == process.processID;
    });
    pending_.push_back({scope, process});
    co_return;
  });
}

boost::asio::awaitable<std::optional<foundation::Json>> MacOSComputerObservationSettler::settle(
    std::uint32_t windowID, std::int32_t processID, std::uint64_t startSeconds, std::uint64_t startMicroseconds,
    ComputerToolCallScope scope, bool includingScrollEvents) {
  return onStrand([this, windowID, process = platform::ProcessInstanceIdentity{processID, startSeconds, startMicroseconds},
                   scope = std::move(scope), includingScrollEvents]() -> boost::asio::awaitable<std::optional<foundation::Json>> {
    // Whatever ends the settle, the observer is torn down before the answer.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    const auto found = std::ranges::find_if(
        pending_, [&](const Pending& entry) { return entry.scope == scope && entry.process == process; });
    if (found == pending_.end()) co_return std::nullopt;
    pending_.erase(found);
    const auto key = foundation::Uuid::random();
    auto active = std::make_shared<Active>(Active{scope, false});
    active_.emplace(key, active);
    const auto start = parts_.clock.now();

    std::shared_ptr<Observation> observation;
    auto running = run(windowID, process, active, start, observation, includingScrollEvents);
    const auto status = co_await std::move(running);
    if (observation) {
      auto tearingDown = parts_.blocking.run([&client = parts_.client, observation] { observation->tearDown(client); });
      co_await std::move(tearingDown);
    }
    active_.erase(key);
    co_return outcome(status, parts_.clock.now() - start);
  });
}

boost::asio::awaitable<std::string_view> MacOSComputerObservationSettler::run(
    std::uint32_t windowID, platform::ProcessInstanceIdentity process, std::shared_ptr<Active> active,
    foundation::Clock::TimePoint start, std::shared_ptr<Observation>& observation, bool includingScrollEvents) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) co_return "cancelled";
  if (const auto refusal = co_await checkTarget(windowID, process)) co_return *refusal;

  observation = std::make_shared<Observation>();
  observation->processID = process.processID;
  observation->includingScrollEvents = includingScrollEvents;
  observation->lastNotification = std::make_shared<NotificationStamp>(parts_.clock);
  // A task cancelled before registration registers nothing: the settle has no notifications to wait for.
  if (foundation::isCancelled(cancellation)) co_return "notificationsUnavailable";
  auto starting = parts_.blocking.run([&client = parts_.client, observation] {
    observation->application = client.applicationElement(observation->processID);
    (void)client.setMessagingTimeout(observation->application, kMessagingTimeoutSeconds);
    return observation->start(client);
  });
  if (!co_await std::move(starting)) co_return "notificationsUnavailable";

  const auto deadline = start + kDeadline;
  if (!co_await observationSleepUntil(parts_.clock, parts_.clock.now() + parts_.initialDelay(process.processID))) {
    co_return "cancelled";
  }
  for (;;) {
    if (foundation::isCancelled(cancellation)) co_return "cancelled";
    if (active->released) co_return "sessionReleased";
    if (const auto refusal = co_await checkTarget(windowID, process)) co_return *refusal;
    const auto now = parts_.clock.now();
    if (now >= deadline) co_return "timedOut";
    const auto quietEnd = observation->lastNotification->read() + kQuietWindow;
    if (now >= quietEnd) co_return observation->partial ? "partialNotificationCoverage" : "quiet";
    if (!co_await observationSleepUntil(parts_.clock, std::min(quietEnd, deadline))) co_return "cancelled";
  }
}

boost::asio::awaitable<std::optional<std::string_view>> MacOSComputerObservationSettler::checkTarget(
    std::uint32_t windowID, platform::ProcessInstanceIdentity process) {
  // One trip to the pool for both checks: a cycle's answer waits for them.
  auto checking = parts_.blocking.run([&client = parts_.client, &windows = parts_.windows,
                                       &readIdentity = parts_.readIdentity, windowID, process]() -> std::optional<std::string_view> {
    if (!client.isProcessTrusted()) return "permissionDenied";
    const auto record = readExactWindowRecord(windows, windowID);
    if (!record) return "targetChanged";
    const auto owner = readIdentity(record->processID);
    if (!owner || *owner != process) return "targetChanged";
    return std::nullopt;
  });
  co_return co_await std::move(checking);
}

boost::asio::awaitable<void> MacOSComputerObservationSettler::releaseAll() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    pending_.clear();
    for (auto& [key, active] : active_) active->released = true;
    co_return;
  });
}

boost::asio::awaitable<void> MacOSComputerObservationSettler::releaseScopes(ComputerToolCallScope scope) {
  return onStrand([this, scope = std::move(scope)]() -> boost::asio::awaitable<void> {
    std::erase_if(pending_, [&](const Pending& entry) { return entry.scope == scope; });
    for (auto& [key, active] : active_) {
      if (active->scope.sharesThread(scope)) active->released = true;
    }
    co_return;
  });
}

boost::asio::awaitable<void> MacOSComputerObservationSettler::releaseThread(AgentRuntimeGeneration generation,
                                                                           ThreadID threadID) {
  return onStrand([this, generation = std::move(generation), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    const auto ofThread = [&](const ComputerToolCallScope& scope) {
      const auto& runtime = scope.runtimeTurn();
      return runtime && runtime->generation == generation && runtime->threadID == threadID;
    };
    std::erase_if(pending_, [&](const Pending& entry) { return ofThread(entry.scope); });
    for (auto& [key, active] : active_) {
      if (ofThread(active->scope)) active->released = true;
    }
    co_return;
  });
}

boost::asio::awaitable<std::size_t> MacOSComputerObservationSettler::pendingCount() {
  return onStrand([this]() -> boost::asio::awaitable<std::size_t> { co_return pending_.size(); });
}

boost::asio::awaitable<std::size_t> MacOSComputerObservationSettler::activeCount() {
  return onStrand([this]() -> boost::asio::awaitable<std::size_t> { co_return active_.size(); });
}

}  // namespace wayfern
