#include "browser_provider/persistent_observers/developer_logs/persistent_dev_log_observer.hpp"

#include <gtest/gtest.h>

#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::kObservedTabID;
using testing::ScriptedObservedTab;
using Failure = BrowserProgramFailure;
using Level = BrowserDevLogLevel;
using DevLogObserver = CorvaneZurireviPersistentDevLogObserver;
using Entries = std::expected<std::vector<BrowserDevLogEntry>, Failure>;

const BrowserPageTarget kLogTarget{"instance-1", "connection-1", kObservedTabID};
constexpr std::string_view kFixedStamp = "2027-01-01T00:00:00.000Z";

Failure logFailure(std::string evidence) {
  return Failure::zurireviResponseInvalid(std::string(kDevLogObservationMethod), std::move(evidence));
}

std::expected<std::shared_ptr<DevLogObserver>, Failure> startLog(ScriptedObservedTab& tab) {
  return DevLogObserver::init(kLogTarget, tab.connection(), tab.broker(),
                              BrowserConnectionClock::now() + std::chrono::seconds(10), [] {
                                return std::chrono::system_clock::time_point(
                                    std::chrono::sys_days(std::chrono::year(2027) / std::chrono::January / 1));
                              });
}

void queueLog(ScriptedObservedTab& tab, std::string type, std::string text) {
  tab.queueEvent("Runtime.consoleAPICalled",
                 {{"type", std::move(type)}, {"args", JsonArray{JsonObject{{"type", "string"}, {"value", text}}}}});
}

BrowserDevLogEntry line(Level level, std::string message) {
  return {level, std::move(message), std::string(kFixedStamp), std::nullopt};
}

TEST(PersistentDevLogObserver, StartsInOrderAndStopsCleanly) {
  ScriptedObservedTab tab;
  auto observer = startLog(tab);
  ASSERT_TRUE(observer.has_value()) << observer.error().code();
  EXPECT_EQ(tab.requestNames(), (std::vector<std::string>{"tabs.get", "debugger.lease.acquire", "debugger.subscribe",
                                                          "sendCommand Runtime.enable"}));
  const auto subscription = tab.argumentsOf("debugger.subscribe").at(0);
  EXPECT_EQ(*subscription.find("eventMethods"), Json(JsonArray{"Runtime.consoleAPICalled", "Runtime.exceptionThrown"}));
  EXPECT_EQ(*subscription.find("dialogInterruptionSource"), Json(false));
  EXPECT_EQ((*observer)->stop(false), std::nullopt);
  EXPECT_EQ(tab.count("debugger.unsubscribe"), 1U);
  EXPECT_EQ(tab.count("debugger.lease.release"), 1U);
  // A read finds no subscription; like every drain failure it reaches the caller as the failure's code.
  EXPECT_EQ((*observer)->entries({}, {}, 10),
            Entries(std::unexpected(logFailure("browserProgram.zurireviResponseInvalid"))));
}

TEST(PersistentDevLogObserver, FailedStartGivesBackWhatItTook) {
  ScriptedObservedTab gone;
  gone.with([](auto& state) { state.tab = Json(); });
  EXPECT_EQ(startLog(gone).error(), logFailure("target-tab-not-live"));
  EXPECT_EQ(gone.requestNames(), std::vector<std::string>{"tabs.get"});

  ScriptedObservedTab odd;
  odd.with([](auto& state) { state.commandResults["Runtime.enable"] = JsonArray{}; });
  const auto unsubscribe = Failure::zurireviAPIError("API_ERROR", "no");
  odd.fail("debugger.unsubscribe", unsubscribe);
  EXPECT_EQ(startLog(odd).error(), Failure::withCleanupFailure(logFailure("Runtime.enable-result-invalid"),
                                                               "devLogObserverPreparationCleanup", unsubscribe));
  EXPECT_EQ(odd.count("debugger.lease.release"), 1U);

  ScriptedObservedTab busy;
  busy.fail("debugger.lease.acquire", Failure::zurireviAPIError("BUSY", "attached"));
  EXPECT_EQ(startLog(busy).error(), Failure::zurireviAPIError("BUSY", "attached"));
  EXPECT_EQ(busy.count("debugger.lease.release"), 0U);
}

TEST(PersistentDevLogObserver, SelectsByFilterLevelAndLimit) {
  ScriptedObservedTab tab;
  auto observer = startLog(tab);
  ASSERT_TRUE(observer.has_value());
  queueLog(tab, "log", "first error here");
  queueLog(tab, "error", "Error: second");
  tab.queueEvent("Runtime.exceptionThrown", {{"exceptionDetails", JsonObject{{"text", "Uncaught Error: third"}}}});
  tab.queueEvent("Page.frameNavigated", {});
  queueLog(tab, "warn", "fourth");
  // Limit 0 still converts what is queued.
  EXPECT_EQ((*observer)->entries({}, {}, 0), Entries(std::vector<BrowserDevLogEntry>{}));
  EXPECT_EQ(tab.with([](auto& state) { return state.events.size(); }), 0U);
  EXPECT_EQ((*observer)->entries("Error", {}, 500),
            Entries(std::vector{line(Level::error, "Error: second"), line(Level::error, "Uncaught Error: third")}));
  EXPECT_EQ((*observer)->entries("", std::set{Level::warn, Level::log}, 500),
            Entries(std::vector{line(Level::log, "first error here"), line(Level::warn, "fourth")}));
  EXPECT_EQ((*observer)->entries({}, {}, 2),
            Entries(std::vector{line(Level::error, "Uncaught Error: third"), line(Level::warn, "fourth")}));
}

TEST(PersistentDevLogObserver, KeepsTheFiveHundredMostRecent) {
  ScriptedObservedTab tab;
  auto observer = startLog(tab);
  ASSERT_TRUE(observer.has_value());
  for (int index = 0; index < 501; ++index) queueLog(tab, "log", "line " + std::to_string(index));
  auto kept = (*observer)->entries({}, {}, 1000);
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->size(), DevLogObserver::kRetainedEntries);
  EXPECT_EQ(kept->front().message, "line 1");
  EXPECT_EQ(kept->back().message, "line 500");
}

TEST(PersistentDevLogObserver, ALongLineIsCutAndTheLogGoesOn) {
  ScriptedObservedTab tab;
  auto observer = startLog(tab);
  ASSERT_TRUE(observer.has_value());
  queueLog(tab, "log", std::string(kDevLogMessageMaximumBytes + 1, 'x'));
  queueLog(tab, "log", "after");
  auto kept = (*observer)->entries({}, {}, 10);
  ASSERT_TRUE(kept.has_value()) << kept.error().code();
  ASSERT_EQ(kept->size(), 2U);
  EXPECT_TRUE(kept->front().message.ends_with(kDevLogTruncationMarker));
  EXPECT_EQ(kept->back().message, "after");
}

TEST(PersistentDevLogObserver, AnInvalidEventEndsTheLogForGood) {
  ScriptedObservedTab tab;
  auto observer = startLog(tab);
  ASSERT_TRUE(observer.has_value());
  queueLog(tab, "log", "kept before");
  tab.queueEvent("Runtime.consoleAPICalled", {{"type", "log"}});
  queueLog(tab, "log", "never read");
  // The reason is replaced by the failure's code; the entries before it are no longer returned.
  const auto terminal = logFailure("browserProgram.zurireviResponseInvalid");
  EXPECT_EQ((*observer)->entries({}, {}, 10), Entries(std::unexpected(terminal)));
  const auto asked = tab.requestNames().size();
  EXPECT_EQ((*observer)->entries({}, {}, 10), Entries(std::unexpected(terminal)));
  EXPECT_EQ(tab.requestNames().size(), asked);

  // A failure of the broker exchange keeps its contexts, the innermost renamed; a cancellation stays.
  ScriptedObservedTab cancelled;
  auto other = startLog(cancelled);
  ASSERT_TRUE(other.has_value());
  cancelled.fail("debugger.event.dequeue", Failure::programCancelled());
  EXPECT_EQ((*other)->entries({}, {}, 10), Entries(std::unexpected(Failure::programCancelled())));
  EXPECT_EQ((*other)->terminalFailure(), Failure::programCancelled());

  ScriptedObservedTab interrupted;
  auto live = startLog(interrupted);
  ASSERT_TRUE(live.has_value());
  const auto interruption =
      Failure::browserCommandInterrupted("debugger.event.dequeue", "Page.javascriptDialogOpening");
  interrupted.fail("debugger.event.dequeue", interruption);
  EXPECT_EQ((*live)->entries({}, {}, 10), Entries(std::unexpected(interruption)));
  interrupted.with([](auto& state) { state.failures.clear(); });
  queueLog(interrupted, "info", "still here");
  EXPECT_EQ((*live)->entries({}, {}, 10), Entries(std::vector{line(Level::info, "still here")}));
}

TEST(PersistentDevLogObserver, StopOfAGoneTabDropsItsLease) {
  ScriptedObservedTab tab;
  auto observer = startLog(tab);
  ASSERT_TRUE(observer.has_value());
  const auto gone = Failure::zurireviAPIError("TARGET_GONE", "gone");
  tab.fail("debugger.unsubscribe", gone);
  EXPECT_EQ((*observer)->stop(true), gone);
  EXPECT_EQ(tab.requestNames().back(), "connection.invalidate");
  EXPECT_EQ(tab.count("debugger.lease.discardGoneTab"), 1U);
  EXPECT_EQ(tab.count("debugger.lease.release"), 0U);
  EXPECT_EQ((*observer)->terminalFailure(), gone);
}

}  // namespace
}  // namespace browser_provider
