// The runner's order of steps and its folding of cleanup failures, and the requests a session sends,
// against a connection that records what it is asked (the connection is an in-process interface; the
// frame tests drive a real browser through it).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/transport/broker_protocol/broker_operation_arguments.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using Failure = BrowserProgramFailure;
using Operation = CorvaneZurireviPageOperation;
using Result = std::expected<int, Failure>;

Failure apiError(std::string code) { return Failure::zurireviAPIError(std::move(code), "extension said no"); }

class RecordingPageConnection final : public PageSessionConnection {
 public:
  explicit RecordingPageConnection(const foundation::VirtualClock& clock) : clock_(clock) {}

  std::vector<std::string> steps;
  std::vector<foundation::JsonObject> calls;
  std::vector<std::chrono::nanoseconds> cleanupTimes;
  std::optional<Failure> tabFailure, leaseFailure, releaseFailure, unsubscribeFailure;
  bool releaseThrows = false;
  bool unsubscribeThrows = false;
  BrowserProgramJSONValue tabAnswer = foundation::JsonObject{{"id", std::int64_t{7}}, {"windowId", std::int64_t{3}}};
  std::function<std::expected<BrowserProgramJSONValue, Failure>()> commandAnswer = [] {
    return BrowserProgramJSONValue(foundation::JsonObject{});
  };

  std::expected<BrowserProgramJSONValue, Failure> call(const foundation::JsonObject& arguments) override {
    calls.push_back(arguments);
    const bool tabCheck = *findString(arguments, "namespace") == "tabs";
    steps.push_back(tabCheck ? "tabs.get" : "command");
    if (tabCheck) {
      if (tabFailure) return std::unexpected(*tabFailure);
      return tabAnswer;
    }
    return commandAnswer();
  }
  std::expected<void, Failure> acquireDebuggerLease(std::int64_t, TimePoint) override {
    steps.push_back("acquire");
    if (leaseFailure) return std::unexpected(*leaseFailure);
    return {};
  }
  std::expected<void, Failure> releaseDebuggerLease(std::int64_t, TimePoint deadline) override {
    steps.push_back("release");
    cleanupTimes.push_back(deadline - clock_.now());
    if (releaseThrows) throw std::runtime_error("socket gone");
    if (releaseFailure) return std::unexpected(*releaseFailure);
    return {};
  }
  std::expected<std::string, Failure> prepareFlatSessions(std::int64_t, TimePoint) override { return "unused"; }
  std::expected<DebuggerFlatSessionSnapshot, Failure> flatSessionSnapshot(std::int64_t, TimePoint) override {
    return DebuggerFlatSessionSnapshot{};
  }
  std::expected<std::optional<BrowserProgramJSONValue>, Failure> waitForDebuggerEvent(const std::string&,
                                                                                      TimePoint) override {
    return std::nullopt;
  }
  std::expected<void, Failure> unsubscribeDebuggerEvents(const std::string& id, TimePoint deadline) override {
    steps.push_back("unsubscribe " + id);
    cleanupTimes.push_back(deadline - clock_.now());
    if (unsubscribeThrows) throw std::runtime_error("socket gone");
    if (unsubscribeFailure) return std::unexpected(*unsubscribeFailure);
    return {};
  }

 private:
  const foundation::VirtualClock& clock_;
};

struct PreparedSessionBed {
  foundation::VirtualClock clock;
  RecordingPageConnection connection{clock};
  CorvaneZurireviDebuggerPageSession session(Operation operation, std::chrono::nanoseconds left = 10s) {
    return {connection, clock, BrowserPageTarget{"instance", "connection", 7}, operation, clock.now() + left};
  }
};

Failure cleanup(Failure cause, Failure cleanupFailure) {
  return Failure::withCleanupFailure(std::move(cause), "debuggerDetach", std::move(cleanupFailure));
}

TEST(PreparedPageSessionRunner, FoldsEveryCombinationOfStepAndCleanupOutcomes) {
  const Failure stepFailure = apiError("STEP");
  const Failure u = apiError("UNSUBSCRIBE");
  const Failure r = Failure::debuggerDetachFailed("RELEASE", "extension said no");
  struct Case {
    const char* name;
    Operation operation;
    bool stepFails;
    bool subscribed;
    bool unsubscribeFails;
    bool releaseFails;
    Result expected;
  };
  const auto clickOf = [](const Failure& c) {
    return cleanup(Failure::pageClickFailed(BrowserPageClickFailureKind::debuggerCleanupFailed, c.code(), true, true), c);
  };
  const std::vector<Case> cases = {
      {"value", Operation::click, false, true, false, false, 42},
      {"value, no subscription", Operation::click, false, false, false, false, 42},
      {"value, release fails, reading op", Operation::typeText, false, false, false, true, std::unexpected(r)},
      {"value, release fails, click", Operation::click, false, false, false, true, std::unexpected(clickOf(r))},
      {"value, unsubscribe fails", Operation::inspect, false, true, true, false, std::unexpected(u)},
      {"value, both fail", Operation::click, false, true, true, true, std::unexpected(cleanup(clickOf(u), r))},
      {"failure", Operation::click, true, true, false, false, std::unexpected(stepFailure)},
      {"failure, unsubscribe fails", Operation::click, true, true, true, false,
       std::unexpected(cleanup(stepFailure, u))},
      {"failure, release fails", Operation::click, true, false, false, true, std::unexpected(cleanup(stepFailure, r))},
      {"failure, both fail", Operation::fill, true, true, true, true,
       std::unexpected(cleanup(cleanup(stepFailure, u), r))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedSessionBed bed;
    if (c.unsubscribeFails) bed.connection.unsubscribeFailure = u;
    if (c.releaseFails) bed.connection.releaseFailure = r;
    auto session = bed.session(c.operation);
    auto result = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& s) -> Result {
      if (c.subscribed) s.flatSessionSubscriptionID = "subscription-1";
      if (c.stepFails) return std::unexpected(stepFailure);
      return 42;
    });
    EXPECT_EQ(result, c.expected);
    std::vector<std::string> steps = {"tabs.get", "acquire"};
    if (c.subscribed) steps.push_back("unsubscribe subscription-1");
    steps.push_back("release");
    EXPECT_EQ(bed.connection.steps, steps);
    // A failed unsubscription keeps the identifier; a successful one forgets it.
    EXPECT_EQ(session.flatSessionSubscriptionID.has_value(), c.unsubscribeFails);
  }
}

TEST(PreparedPageSessionRunner, EndsBeforeTheStepWhenTheTabOrTheLeaseFails) {
  struct Case {
    const char* name;
    std::optional<Failure> tabFailure;
    BrowserProgramJSONValue tabAnswer;
    std::optional<Failure> leaseFailure;
    Failure expected;
    std::vector<std::string> steps;
  };
  const auto tab = [](foundation::Json id, foundation::Json window) {
    return BrowserProgramJSONValue(foundation::JsonObject{{"id", std::move(id)}, {"windowId", std::move(window)}});
  };
  const auto good = tab(std::int64_t{7}, std::int64_t{1});
  const auto invalid = Failure::zurireviResponseInvalid("tabs.get", "tab-identity-invalid");
  const std::vector<std::string> tabOnly = {"tabs.get"};
  const std::vector<std::string> tabAndLease = {"tabs.get", "acquire"};
  const std::vector<Case> cases = {
      {"tab gone", apiError("TARGET_GONE"), good, {}, Failure::targetClosed("TARGET_GONE", "extension said no"), tabOnly},
      {"tab unknown", apiError("API_ERROR"), good, {}, Failure::tabNotFound("API_ERROR", "extension said no"), tabOnly},
      {"other tab error", apiError("ODD"), good, {}, apiError("ODD"), tabOnly},
      {"window 0", {}, tab(std::int64_t{7}, std::int64_t{0}), {}, invalid, tabOnly},
      {"window negative", {}, tab(std::int64_t{7}, std::int64_t{-1}), {}, invalid, tabOnly},
      {"window too large", {}, tab(std::int64_t{7}, std::int64_t{2147483648}), {}, invalid, tabOnly},
      {"window a double", {}, tab(std::int64_t{7}, 1.0), {}, invalid, tabOnly},
      {"id a double", {}, tab(7.0, std::int64_t{1}), {}, invalid, tabOnly},
      {"another tab", {}, tab(std::int64_t{8}, std::int64_t{1}), {}, invalid, tabOnly},
      {"not an object", {}, BrowserProgramJSONValue(foundation::JsonArray{}), {}, invalid, tabOnly},
      {"lease busy", {}, good, apiError("BUSY"), Failure::debuggerAlreadyAttached("BUSY", "extension said no"),
       tabAndLease},
      {"lease tab gone", {}, good, apiError("TARGET_GONE"), Failure::targetClosed("TARGET_GONE", "extension said no"),
       tabAndLease},
      {"lease refused", {}, good, apiError("NO"), Failure::debuggerAttachFailed("NO", "extension said no"), tabAndLease},
      {"lease cancelled", {}, good, Failure::programCancelled(), Failure::programCancelled(), tabAndLease},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedSessionBed bed;
    bed.connection.tabFailure = c.tabFailure;
    bed.connection.tabAnswer = c.tabAnswer;
    bed.connection.leaseFailure = c.leaseFailure;
    auto session = bed.session(Operation::click);
    bool ran = false;
    auto result = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& s) -> Result {
      ran = true;
      s.flatSessionSubscriptionID = "never";
      return 1;
    });
    EXPECT_EQ(result, Result(std::unexpected(c.expected)));
    EXPECT_FALSE(ran);
    EXPECT_EQ(bed.connection.steps, c.steps);
  }
}

TEST(PreparedPageSessionRunner, AnUnsignedTabIDThatFitsIsTheSameTab) {
  PreparedSessionBed bed;
  bed.connection.tabAnswer = foundation::JsonObject{{"id", std::uint64_t{7}}, {"windowId", std::uint64_t{2147483647}}};
  auto session = bed.session(Operation::inspect);
  EXPECT_TRUE(session.verifyTabIdentity().has_value());
  const auto& sent = bed.connection.calls.at(0);
  EXPECT_EQ(BrowserProgramJSONValue(sent), BrowserProgramJSONValue(foundation::JsonObject{
                                               {"namespace", "tabs"},
                                               {"method", "get"},
                                               {"arguments", foundation::JsonArray{std::int64_t{7}}},
                                               {"resultContract", "required"},
                                               {"interruptMethods", foundation::JsonArray{}},
                                               {"preserveConnectionOnResponseSilence", false},
                                               {"timeoutMs", std::int64_t{10000}},
                                           }));
}

TEST(PreparedPageSessionRunner, ForeignErrorsBecomeTheirFailuresAndTheLeaseIsStillReleased) {
  PreparedSessionBed bed;
  bed.connection.unsubscribeThrows = true;
  bed.connection.releaseThrows = true;
  auto session = bed.session(Operation::click);
  auto result = runPrepared(session, [](CorvaneZurireviDebuggerPageSession& s) -> Result {
    s.flatSessionSubscriptionID = "subscription-1";
    throw std::out_of_range("page answer without the member");
  });
  const auto step = Failure::pageSnapshotInvalid("click", "unexpected-page-read-failure");
  const auto u = Failure::pageSnapshotInvalid("debugger.flatSession.cleanup", "event-unsubscription-failed");
  const auto r = Failure::debuggerDetachFailed("unexpectedFailure", "debugger detach failed");
  EXPECT_EQ(result, Result(std::unexpected(cleanup(cleanup(step, u), r))));
  EXPECT_EQ(bed.connection.steps.back(), "release");
}

TEST(PreparedPageSessionRunner, CleanupGetsItsOwnTimeAfterTheSessionDeadline) {
  PreparedSessionBed bed;
  auto session = bed.session(Operation::scroll, 1s);
  auto result = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& s) -> Result {
    s.flatSessionSubscriptionID = "subscription-1";
    bed.clock.advance(5s);
    return 1;
  });
  EXPECT_EQ(result, Result(1));
  EXPECT_EQ(bed.connection.cleanupTimes, (std::vector<std::chrono::nanoseconds>{2s, 2s}));
}

TEST(PreparedPageSessionRunner, DetachFailureKeepsACancellationOrUnknownOutcomeAsTheCause) {
  const auto unknown = Failure::outcomeUnknownAfterDispatch("browser.page.fill", "digest", "reason",
                                                            BrowserProgramJSONValue(foundation::JsonObject{}));
  const auto wrapped = Failure::inConnectionBroker(unknown, "debugger.release", true);
  for (const auto& c : {unknown, wrapped, Failure::programCancelled()}) {
    EXPECT_EQ(detachFailure(Operation::fill, c), cleanup(c, c));
  }
  // Elsewhere the innermost failure is replaced, the contexts around it kept.
  const auto brokerFailure = Failure::inConnectionBroker(apiError("X"), "debugger.release", true);
  EXPECT_EQ(detachFailure(Operation::press, brokerFailure),
            cleanup(brokerFailure.replacingInnermostFailure(Failure::pagePressFailed(
                        BrowserPagePressFailureKind::debuggerCleanupFailed, brokerFailure.code(), true, true)),
                    brokerFailure));
}

TEST(PreparedPageSessionRunner, OperationKindsAreTheirNamesAndSayWhetherTheyChangeThePage) {
  const std::vector<std::pair<std::string_view, bool>> kinds = {
      {"inspect", false}, {"visibleText", false}, {"screenshot", false}, {"contentExport", false},
      {"youtubeTranscriptExport", false}, {"wait", false}, {"history", true}, {"navigate", true},
      {"click", true}, {"move", true}, {"scroll", true}, {"press", true}, {"typeText", true},
      {"fill", true}, {"select", true}, {"setChecked", true}};
  std::size_t order = 0;
  for (const auto& [name, mutating] : kinds) {
    const auto operation = pageOperationFromName(name);
    ASSERT_TRUE(operation) << name;
    EXPECT_EQ(static_cast<std::size_t>(*operation), order++);
    EXPECT_EQ(pageOperationName(*operation), name);
    EXPECT_EQ(isMutatingPageOperation(*operation), mutating) << name;
  }
  for (const auto* text : {"Click", " click", "", "drag"}) EXPECT_FALSE(pageOperationFromName(text)) << text;
}

TEST(PageSessionCommandDispatch, SendsTheInterruptSetTargetAndTimeOutTheCallerAsked) {
  struct Case {
    const char* name;
    Operation operation;
    std::set<std::string> interrupts;
    std::optional<std::string> sessionID;
    std::chrono::nanoseconds left;
    foundation::JsonArray sentInterrupts;
    foundation::JsonObject target;
    std::int64_t timeout;
  };
  const foundation::JsonObject root{{"tabId", std::int64_t{7}}};
  const foundation::JsonObject child{{"tabId", std::int64_t{7}}, {"sessionId", "child-1"}};
  const foundation::JsonArray dialog{"Page.javascriptDialogOpening"};
  const std::vector<Case> cases = {
      {"click default", Operation::click, {}, {}, 10s, dialog, root, 10000},
      {"inspect default", Operation::inspect, {}, {}, 10s, {}, root, 10000},
      {"caller set not merged", Operation::click, {"Page.frameNavigated"}, {}, 10s, {"Page.frameNavigated"}, root, 10000},
      {"sorted", Operation::wait, {"Page.javascriptDialogOpening", "Page.frameNavigated"}, {}, 10s,
       {"Page.frameNavigated", "Page.javascriptDialogOpening"}, root, 10000},
      {"child session", Operation::inspect, {}, "child-1", 10s, {}, child, 10000},
      {"rounds up a sliver", Operation::inspect, {}, {}, 400us, {}, root, 1},
      {"rounds up", Operation::inspect, {}, {}, 1234500us, {}, root, 1235},
      {"far deadline at most the broker's two minutes", Operation::inspect, {}, {}, std::chrono::hours(24 * 30), {},
       root, 120000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedSessionBed bed;
    auto session = bed.session(c.operation, c.left);
    const foundation::Json parameters = foundation::JsonObject{{"depth", std::int64_t{1}}};
    ASSERT_TRUE(session.sendCommand("Page.getFrameTree", parameters, std::nullopt, c.interrupts, c.sessionID));
    ASSERT_EQ(bed.connection.calls.size(), 1u);
    EXPECT_EQ(BrowserProgramJSONValue(bed.connection.calls[0]),
              BrowserProgramJSONValue(foundation::JsonObject{
                  {"namespace", "debugger"},
                  {"method", "sendCommand"},
                  {"arguments", foundation::JsonArray{c.target, "Page.getFrameTree", parameters}},
                  {"resultContract", "required"},
                  {"interruptMethods", c.sentInterrupts},
                  {"preserveConnectionOnResponseSilence", true},
                  {"timeoutMs", c.timeout},
              }));
  }
}

TEST(PageSessionCommandDispatch, MapsFailuresToTheDevToolsMethod) {
  struct Case {
    const char* name;
    std::optional<Failure> answer;
    std::optional<std::chrono::nanoseconds> callerDeadline;
    Failure expected;
    std::size_t calls;
  };
  const std::vector<Case> cases = {
      {"deadline passed", {}, -1ms, Failure::browserCommandDeadlineExceeded("Page.getFrameTree"), 0},
      {"deadline now", {}, 0ms, Failure::browserCommandDeadlineExceeded("Page.getFrameTree"), 0},
      {"broker deadline", Failure::inConnectionBroker(Failure::browserCommandDeadlineExceeded("connection.call"),
                                                      "connection.call", true),
       {}, Failure::inConnectionBroker(Failure::browserCommandDeadlineExceeded("Page.getFrameTree"), "connection.call",
                                      true), 1},
      {"target gone", apiError("TARGET_GONE"), {}, Failure::targetClosed("TARGET_GONE", "extension said no"), 1},
      {"api error", apiError("API_ERROR"), {},
       Failure::debuggerCommandFailed("Page.getFrameTree", "API_ERROR", "extension said no"), 1},
      {"cancelled", Failure::programCancelled(), {}, Failure::programCancelled(), 1},
      {"interrupted", Failure::browserCommandInterrupted("Page.getFrameTree", "Page.javascriptDialogOpening"), {},
       Failure::browserCommandInterrupted("Page.getFrameTree", "Page.javascriptDialogOpening"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedSessionBed bed;
    if (c.answer) bed.connection.commandAnswer = [&] { return std::expected<BrowserProgramJSONValue, Failure>(std::unexpected(*c.answer)); };
    auto session = bed.session(Operation::click);
    std::optional<PageSessionConnection::TimePoint> deadline;
    if (c.callerDeadline) deadline = bed.clock.now() + *c.callerDeadline;
    auto result = session.sendCommand("Page.getFrameTree", foundation::JsonObject{}, deadline);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected);
    EXPECT_EQ(bed.connection.calls.size(), c.calls);
  }
}

// What a session sends is what the broker's own decoder accepts as a "connection.call": the two sides
// are built apart, so this holds them to one shape.
class LeaseHoldings final : public BrokerClientHoldings {
 public:
  bool holdsDebuggerLease(std::int64_t) const override { return true; }
  bool ownsDebuggerSubscription(std::string_view) const override { return true; }
  bool ownsDownloadSubscription(std::string_view) const override { return true; }
};

TEST(PageSessionBrokerContract, TheBrokerDecodesEveryCallASessionSends) {
  struct Case {
    const char* name;
    CorvaneZurireviPageOperation operation;
    std::optional<std::string> sessionID;
    bool tabCheck;
    std::string apiMethod;
    BrokerStringSet interrupts;
    bool preserve;
  };
  const std::vector<Case> cases = {
      {"root command of a click", CorvaneZurireviPageOperation::click, {}, false, "sendCommand",
       {"Page.javascriptDialogOpening"}, true},
      {"child command of an inspection", CorvaneZurireviPageOperation::inspect, "child-1", false, "sendCommand", {}, true},
      {"tab check", CorvaneZurireviPageOperation::fill, {}, true, "get", {}, false},
  };
  const LeaseHoldings holdings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedSessionBed bed;
    auto session = bed.session(c.operation, 25s);
    if (c.tabCheck) {
      ASSERT_TRUE(session.verifyTabIdentity());
    } else {
      ASSERT_TRUE(session.sendCommand("DOM.getDocument", foundation::JsonObject{}, std::nullopt, {}, c.sessionID));
    }
    auto decoded = decodeBrokerOperationArguments(BrokerOperation::connectionCall, bed.connection.calls.at(0), holdings);
    ASSERT_TRUE(decoded) << decoded.error().code();
    const auto& call = std::get<ConnectionCallArguments>(*decoded);
    EXPECT_EQ(call.method, c.apiMethod);
    EXPECT_EQ(call.interruptMethods, c.interrupts);
    EXPECT_EQ(call.preserveConnectionOnResponseSilence, c.preserve);
    EXPECT_EQ(call.timeout, std::optional(std::chrono::milliseconds(25'000)));
    EXPECT_EQ(call.resultContract, BrokerResultContract::required);
  }
}

TEST(PageSessionBrokerContract, ACallDueMoreThanTwoMinutesAheadAsksForTheBrokersLongestTime) {
  // The broker takes at most two minutes for one call; a session due later still gets its calls through.
  PreparedSessionBed bed;
  auto session = bed.session(Operation::wait, 121s);
  ASSERT_TRUE(session.verifyTabIdentity());
  ASSERT_TRUE(session.sendCommand("DOM.getDocument", foundation::JsonObject{}));
  for (const auto& sent : bed.connection.calls) {
    auto decoded = decodeBrokerOperationArguments(BrokerOperation::connectionCall, sent, LeaseHoldings{});
    ASSERT_TRUE(decoded) << decoded.error().code();
    EXPECT_EQ(std::get<ConnectionCallArguments>(*decoded).timeout, std::optional(std::chrono::milliseconds(120'000)));
  }
}

}  // namespace
}  // namespace browser_provider
