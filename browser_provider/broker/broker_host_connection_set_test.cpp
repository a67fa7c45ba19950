// The broker's host connections and their maintenance in this process, against stand-in hosts that a
// manifest signed with a key of the test lists as our native host.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "browser_provider/broker/broker_connection_maintenance.hpp"
#include "browser_provider/transport/host_link/native_host_peer_requirement.hpp"
#include "browser_provider/transport/host_link/testing/scripted_bridge_host.hpp"
#include "browser_provider/transport/host_link/testing/signed_host_manifest.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using foundation::Json;
using testing::ScriptedBridgeHost;

constexpr std::string_view kGeneration = "6f1c1c52-4d0e-4a3b-9a57-3a1d2b8e8f00";
// The team the stand-in's record names unless a step changes it.
constexpr std::string_view kRecordTeam = "0A1B2C3D4E";

std::string compactText(const Json& value) { return foundation::writeJson(value).value_or("<no JSON>"); }

// The diagnostic stream: a pipe whose lines the test reads.
struct DiagnosticPipe {
  static std::array<int, 2> opened() {
    std::array<int, 2> ends{-1, -1};
    EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    return ends;
  }
  ~DiagnosticPipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  std::optional<Json> next(std::chrono::milliseconds timeout = 5s) {
    const auto line = reader.readLine(timeout);
    if (!line) return std::nullopt;
    auto parsed = foundation::readJson(*line);
    return parsed ? std::optional<Json>(*parsed) : std::nullopt;
  }
  std::array<int, 2> ends = opened();
  foundation::testing::PipeReader reader{ends[0]};
};

using Scan = std::function<std::expected<CorvaneZurireviBrowserDiscoveryScan, BrowserProgramFailure>()>;

class BrokerHostConnectionSetTest : public ::testing::Test {
 protected:
  foundation::testing::TemporaryDirectory root;
  testing::SignedHostManifest manifest{root.path()};
  CorvaneZurireviBrowserDiscoveryLocation location{root.path() / "sockets", root.path() / "records"};
  CorvaneZurireviBrowserHostProcessLivenessReader liveness;
  CorvaneZurireviBrowserDiscoveryStore store{location, std::string(kRecordTeam), liveness};
  DiagnosticPipe diagnostics;

  std::unique_ptr<BrokerHostConnectionSet> makeSet(Scan scan = nullptr) {
    if (!scan) scan = [this] { return store.loadRecords(); };
    return std::make_unique<BrokerHostConnectionSet>(
        BrokerHostConnectionSetup{std::move(scan), manifest.check(), std::string(kGeneration), diagnostics.ends[1]});
  }
  static bool pass(BrokerHostConnectionSet& set) {
    const auto complete = set.maintain(HostLinkClock::now() + kBrokerMaintenancePassBudget);
    EXPECT_TRUE(complete) << (complete ? "" : complete.error().code());
    return complete.value_or(false);
  }
  // The connection's idle pump may hold a connection for a moment, and a pass that finds one busy is not
  // complete: passes are tried again until one is.
  static bool passUntilComplete(BrokerHostConnectionSet& set) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const auto complete = set.maintain(HostLinkClock::now() + kBrokerMaintenancePassBudget);
      if (!complete) return false;
      if (*complete) return true;
    }
    return false;
  }
  static std::vector<std::string> issueReasons(const BrokerHostConnectionSet& set) {
    std::vector<std::string> reasons;
    const auto inventory = set.inventory();
    for (const auto& issue : *inventory.find("issues")->ifArray()) reasons.push_back(*issue.findString("reason"));
    return reasons;
  }
};

TEST_F(BrokerHostConnectionSetTest, AnOlderHostIsRetiredUntilASuccessorOfItsBrowserConnects) {
  auto set = makeSet();
  ScriptedBridgeHost older(root.path(), {R"(publish {"bridgeProtocolVersion":"1.0.0"})", "accept", "ready", "hold"});
  older.published();
  EXPECT_TRUE(pass(*set));
  const auto retired = diagnostics.next();
  ASSERT_TRUE(retired) << compactText(set->inventory());
  EXPECT_EQ(*retired->findString("code"), "browser.helperRetired");
  EXPECT_EQ(*retired->findString("reason"), "browserProgram.bridgeHandshakeInvalid");
  EXPECT_FALSE(set->isReady(true)) << "a pending replacement holds the start-up back";
  EXPECT_EQ(set->startupReport(false).at("pendingReplacements"), Json(1));
  EXPECT_EQ(issueReasons(*set), std::vector<std::string>{"browserProgram.bridgeHandshakeInvalid"});

  // Not tried again while it waits for its successor.
  EXPECT_TRUE(pass(*set));
  EXPECT_EQ(diagnostics.next(300ms), std::nullopt);

  ScriptedBridgeHost successor(root.path(), {R"(publish {"connectionId":"connection-2"})", "accept", "ready", "hold"});
  successor.published();
  EXPECT_TRUE(pass(*set));
  const auto connected = diagnostics.next();
  ASSERT_TRUE(connected);
  EXPECT_EQ(*connected->findString("code"), "browser.helperConnected");
  EXPECT_TRUE(set->isReady(true)) << compactText(set->inventory());
  const auto report = set->startupReport(true);
  EXPECT_EQ(compactText(Json(report)), R"({"authenticatedConnections":1,"code":"browser.startupPreparationCompleted",)"
                                       R"("issues":[],"pendingReplacements":0,"targetSelected":false})");
  // The retired host, still published, is not tried again while its successor serves its browser.
  EXPECT_TRUE(passUntilComplete(*set));
  EXPECT_EQ(diagnostics.next(300ms), std::nullopt);
  EXPECT_TRUE(set->isReady(true)) << compactText(set->inventory());
}

TEST_F(BrokerHostConnectionSetTest, AFailedAttemptWaitsForARevalidationAndAGoneHostIsDropped) {
  auto set = makeSet();
  // The first connection ends before the handshake; the second is greeted.
  ScriptedBridgeHost host(root.path(), {"publish", "accept", "close", "accept", "ready", "hold"});
  const auto record = host.published();
  const BrowserConnectionBrokerTarget target{record.browserInstanceID, record.connectionID};
  EXPECT_TRUE(pass(*set));
  const auto reasons = issueReasons(*set);
  ASSERT_EQ(reasons.size(), 1u);
  // The close reaches the greeting as the end of input or as a reset: a failure a retry may cure.
  EXPECT_TRUE(reasons[0] == "browserProgram.bridgeDisconnected" || reasons[0] == "browserProgram.socketOperationFailed")
      << reasons[0];
  EXPECT_TRUE(pass(*set));
  EXPECT_EQ(diagnostics.next(300ms), std::nullopt) << "a remembered failure is not tried again";

  EXPECT_TRUE(set->requestRevalidation(target));
  EXPECT_EQ(issueReasons(*set), std::vector<std::string>{"browserProgram.connectionHandshakePending"});
  EXPECT_FALSE(set->requestRevalidation(target)) << "a pending handshake is not a failure a retry cures";
  EXPECT_TRUE(pass(*set));
  const auto connected = diagnostics.next();
  ASSERT_TRUE(connected);
  EXPECT_EQ(*connected->findString("code"), "browser.helperConnected");
  EXPECT_TRUE(set->record(target));
  EXPECT_TRUE(set->resolve(target, HostLinkClock::now() + 1s, "connection.status"));

  host.stop();
  EXPECT_TRUE(pass(*set));
  EXPECT_EQ(*set->inventory().find("records"), Json(foundation::JsonArray{}));
  const auto gone = set->resolve(target, HostLinkClock::now() + 1s, "connection.status");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code(), "browserProgram.connectionNotCached");
}

TEST_F(BrokerHostConnectionSetTest, ABusyConnectionIsNeitherClosedNorWaitedForAndThePassIsIncomplete) {
  auto set = makeSet();
  ScriptedBridgeHost host(root.path(), {"publish", "accept", "ready", "hold"});
  const auto record = host.published();
  const BrowserConnectionBrokerTarget target{record.browserInstanceID, record.connectionID};
  EXPECT_TRUE(pass(*set));
  auto connection = set->resolve(target, HostLinkClock::now() + 1s, "connection.status").value();
  std::promise<void> held;
  std::promise<void> release;
  std::jthread user([&] {
    const std::lock_guard locked(connection->lock());
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  EXPECT_FALSE(set->maintain(HostLinkClock::now() + kBrokerMaintenancePassBudget).value());
  EXPECT_FALSE(set->isReady(false));
  // Another client's operation waits only until its own deadline.
  const auto waited = set->resolve(target, HostLinkClock::now() + 50ms, "connection.status");
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().code(), "browserProgram.browserCommandDeadlineExceeded");
  release.set_value();
  user.join();
  EXPECT_TRUE(pass(*set));
  EXPECT_TRUE(set->resolve(target, HostLinkClock::now() + 1s, "connection.status"));
}

TEST(BrokerConnectionAcquisitionFailure, CarriesTheTargetsIssueOrSaysTheTargetIsNotCached) {
  const BrowserConnectionBrokerTarget target{"browser-instance-1", "connection-1"};
  const BrowserConnectionIssue issue{"browser-instance-1", "connection-1", "browserProgram.bridgeDisconnected",
                                     std::nullopt, std::nullopt};
  const auto withIssue = connectionAcquisitionFailure(target, "connection.resolve", issue);
  EXPECT_EQ(withIssue.code(), "browserProgram.bridgeDisconnected");
  EXPECT_EQ(compactText(withIssue.payloadAs<ForwardedFailurePayload>().evidence),
            R"({"availableNextSteps":["Inspect the exact source connection before deciding on repair. No other )"
            R"(Profile was selected and no requested operation was replayed."],"decisionRequired":true,"details":)"
            R"({"cachedConnectionPresent":false,"connectionIssue":{"browserInstanceId":"browser-instance-1",)"
            R"("connectionId":"connection-1","reason":"browserProgram.bridgeDisconnected"},"stage":)"
            R"("connectionAcquisition","target":{"browserInstanceId":"browser-instance-1","connectionId":)"
            R"("connection-1"}},"reason":"browserProgram.bridgeDisconnected","status":"failed","uncertainty":[]})");
  const auto withoutIssue = connectionAcquisitionFailure(target, "connection.record", std::nullopt);
  EXPECT_EQ(withoutIssue.code(), "browserProgram.connectionNotCached");
  const auto& evidence = withoutIssue.payloadAs<ForwardedFailurePayload>().evidence;
  EXPECT_EQ(compactText(*evidence.find("details")),
            R"({"brokerOperation":"connection.record","cachedConnectionPresent":false,"failureScope":)"
            R"("connectionBroker","requestFullyWritten":true,"stage":"connectionAcquisition","target":)"
            R"({"browserInstanceId":"browser-instance-1","connectionId":"connection-1"}})");
  EXPECT_EQ(evidence.find("uncertainty")->ifArray()->size(), 1u);
}

TEST(BrokerConnectionIssueRetirement, OnlyAChangedHostOrTheOlderBridgeIsRetired) {
  const auto issueOf = [](const BrowserProgramFailure& failure) { return connectionIssueOf(failure, nullptr); };
  const struct {
    BrowserProgramFailure failure;
    bool retired;
  } cases[] = {
      {BrowserProgramFailure::peerSignatureInvalid(kCodeOnDiskChangedStatus), true},
      {BrowserProgramFailure::peerSignatureInvalid(-3008), false},
      {BrowserProgramFailure::peerSignatureUnavailable(kCodeOnDiskChangedStatus), false},
      {BrowserProgramFailure::bridgeHandshakeInvalid("authenticated-helper-protocol-upgrade-required"), true},
      {BrowserProgramFailure::bridgeHandshakeInvalid("hello"), false},
      {BrowserProgramFailure::bridgeDisconnected(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHelperRetirement(issueOf(c.failure)), c.retired) << c.failure.code();
}

class BrokerConnectionMaintenanceStartup : public BrokerHostConnectionSetTest {};

TEST_F(BrokerConnectionMaintenanceStartup, WithNoHostTheStartUpTimesOutWithNoConnection) {
  auto set = makeSet();
  const auto started = std::chrono::steady_clock::now();
  BrokerConnectionMaintenance maintenance(*set, true, diagnostics.ends[1], 600ms);
  EXPECT_EQ(diagnostics.next(), foundation::readJson(R"({"code":"browser.startupPreparationStarted"})").value());
  const auto outcome = diagnostics.next();
  ASSERT_TRUE(outcome);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 600ms);
  EXPECT_EQ(compactText(*outcome), R"({"authenticatedConnections":0,"code":"browser.startupPreparationTimedOut",)"
                                   R"("issues":[],"pendingReplacements":0,"targetSelected":false})");
  EXPECT_EQ(diagnostics.next(700ms), std::nullopt) << "the outcome is written once";
}

TEST_F(BrokerConnectionMaintenanceStartup, AFailingScanIsTheOnlyIssueAndFailsTheStartUpOnce) {
  auto set = makeSet([] {
    return std::expected<CorvaneZurireviBrowserDiscoveryScan, BrowserProgramFailure>(
        std::unexpected(BrowserProgramFailure::instanceInventoryLimitExceeded(32)));
  });
  {
    BrokerConnectionMaintenance maintenance(*set, true, diagnostics.ends[1]);
    diagnostics.next();
    const auto failed = diagnostics.next();
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed->findString("code"), "browser.startupPreparationFailed");
    EXPECT_EQ(*failed->findString("reason"), "browserProgram.instanceInventoryLimitExceeded");
    EXPECT_EQ(diagnostics.next(1200ms), std::nullopt) << "later failing passes only replace the issues";
  }
  EXPECT_EQ(issueReasons(*set), std::vector<std::string>{"browserProgram.instanceInventoryLimitExceeded"});
}

TEST_F(BrokerConnectionMaintenanceStartup, WithoutReadinessNoOutcomeIsWritten) {
  auto set = makeSet();
  BrokerConnectionMaintenance maintenance(*set, false, diagnostics.ends[1], 0ms);
  EXPECT_EQ(diagnostics.next(800ms), std::nullopt);
}

}  // namespace
}  // namespace browser_provider
