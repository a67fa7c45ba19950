#include "browser_provider/broker/broker_client_resources.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "browser_provider/broker/broker_client_registry.hpp"
#include "browser_provider/broker/broker_resource_release.hpp"
#include "foundation/testing/pipe_reader.hpp"

namespace browser_provider {
namespace {

const BrowserConnectionBrokerTarget kT{"browser-1", "connection-1"};
const BrowserConnectionBrokerTarget kU{"browser-2", "connection-2"};

TEST(BrokerClientLeaseCounts, CountsPerTabAndRefusals) {
  BrowserConnectionBrokerClientResources resources;
  const BrowserConnectionBrokerLease tab5{kT, 5};
  const BrowserConnectionBrokerLease tab6{kT, 6};
  ASSERT_TRUE(resources.addDebuggerLease(tab5));
  ASSERT_TRUE(resources.addDebuggerLease(tab5));
  EXPECT_EQ(resources.debuggerLeaseCount(tab5), 2);
  EXPECT_EQ(resources.removeDebuggerLease(tab6).error(),
            BrowserProgramFailure::zurireviResponseInvalid("debugger.detach", "broker-client-lease-not-active"));
  ASSERT_TRUE(resources.removeDebuggerLease(tab5));
  ASSERT_TRUE(resources.removeDebuggerLease(tab5));
  EXPECT_EQ(resources.debuggerLeaseCount(tab5), 0);
  EXPECT_FALSE(resources.removeDebuggerLease(tab5)) << "an entry exists only while its count is at least 1";
}

TEST(BrokerClientTakes, OneTargetLeavesTheOthers) {
  BrowserConnectionBrokerClientResources resources;
  resources.addClipboardBinding({kT, 5, "bridge"});
  resources.addClipboardBinding({kU, 5, "bridge"});
  resources.addDebuggerSubscription({kT, "s1"});
  resources.addDebuggerSubscription({kU, "s2"});
  resources.addDownloadSubscription({kT, "d1"});
  ASSERT_TRUE(resources.addDebuggerLease({kT, 5}));
  ASSERT_TRUE(resources.addDebuggerLease({kU, 7}));

  EXPECT_EQ(resources.takeClipboardBindings(kT).size(), 1u);
  const auto ofT = resources.takeSubscriptionsAndLeases(kT);
  EXPECT_EQ(ofT.debuggerSubscriptions.size(), 1u);
  EXPECT_EQ(ofT.downloadSubscriptions.size(), 1u);
  EXPECT_EQ(ofT.leases.size(), 1u);
  EXPECT_EQ(resources.debuggerLeaseCount({kU, 7}), 1);

  EXPECT_EQ(resources.takeClipboardBindings(std::nullopt).size(), 1u);
  const auto rest = resources.takeSubscriptionsAndLeases(std::nullopt);
  EXPECT_EQ(rest.debuggerSubscriptions.size(), 1u);
  EXPECT_TRUE(rest.downloadSubscriptions.empty());
  EXPECT_EQ(rest.leases.size(), 1u);
}

TEST(BrokerClientRegistryAdmission, DuplicateAndLimit) {
  BrokerClientRegistry registry;
  for (std::size_t i = 0; i < kBrokerClientLimit; ++i) {
    ASSERT_TRUE(registry.registerClient("client-" + std::to_string(i), std::make_shared<BrowserConnectionBrokerClientResources>()));
  }
  const struct {
    std::string id;
    std::string_view refusal;
  } refusals[] = {{"client-0", "broker-client-id-duplicate"}, {"client-64", "broker-client-limit"}};
  for (const auto& r : refusals) {
    EXPECT_EQ(registry.registerClient(r.id, std::make_shared<BrowserConnectionBrokerClientResources>()).error(),
              BrowserProgramFailure::bridgeHandshakeInvalid(std::string(r.refusal))) << r.id;
  }
  registry.remove("client-3");
  EXPECT_TRUE(registry.registerClient("client-64", std::make_shared<BrowserConnectionBrokerClientResources>()));
}

// The host connections as the release sees them: what it was asked, in order. No process boundary lies
// between the release and these calls.
class RecordedHostConnections final : public BrokerHostConnections {
 public:
  std::vector<std::string> calls;
  std::vector<BrokerReleaseDeadline> deadlines;
  std::optional<std::size_t> pendingClipboardAnswers = 0;
  bool live = true;

  std::optional<std::size_t> removeClipboardInstallation(const BrowserConnectionBrokerTarget& target, std::string_view,
                                                         std::string_view binding, std::int64_t tab) override {
    calls.push_back("clipboard " + target.connectionID + " " + std::string(binding) + " " + std::to_string(tab));
    return live ? pendingClipboardAnswers : std::nullopt;
  }
  void endDebuggerSubscription(const BrowserConnectionBrokerTarget& target, std::string_view id,
                               BrokerReleaseDeadline deadline) override {
    calls.push_back("debugger " + target.connectionID + " " + std::string(id));
    deadlines.push_back(deadline);
  }
  void endDownloadSubscription(const BrowserConnectionBrokerTarget& target, std::string_view id,
                               BrokerReleaseDeadline deadline) override {
    calls.push_back("download " + target.connectionID + " " + std::string(id));
    deadlines.push_back(deadline);
  }
  bool releaseDebuggerLease(const BrowserConnectionBrokerTarget& target, std::int64_t tab,
                            BrokerReleaseDeadline deadline) override {
    calls.push_back("lease " + target.connectionID + " " + std::to_string(tab));
    deadlines.push_back(deadline);
    return live;
  }
};

struct DiagnosticsPipe {
  int read = -1, write = -1;
  DiagnosticsPipe() {
    int ends[2];
    if (::pipe(ends) == 0) read = ends[0], write = ends[1];
  }
  ~DiagnosticsPipe() {
    ::close(read);
    if (write >= 0) ::close(write);
  }
  std::string drained() {
    ::close(write);
    write = -1;
    return foundation::testing::PipeReader(read).readToEnd().value_or("<timed out>");
  }
};

TEST(BrokerClientRelease, TwoLeasesOnOneTabAreReleasedTwiceUnderOneDeadline) {
  BrowserConnectionBrokerClientResources resources;
  ASSERT_TRUE(resources.addDebuggerLease({kT, 5}));
  ASSERT_TRUE(resources.addDebuggerLease({kT, 5}));
  resources.addDebuggerSubscription({kT, "s1"});
  resources.addDownloadSubscription({kT, "d1"});
  RecordedHostConnections connections;
  DiagnosticsPipe diagnostics;
  const auto before = std::chrono::steady_clock::now();
  releaseClientResources(resources, std::nullopt, connections, diagnostics.write);
  EXPECT_EQ(connections.calls, (std::vector<std::string>{"debugger connection-1 s1", "download connection-1 d1",
                                                          "lease connection-1 5", "lease connection-1 5"}));
  ASSERT_EQ(connections.deadlines.size(), 4u);
  for (const auto deadline : connections.deadlines) EXPECT_EQ(deadline, connections.deadlines.front());
  EXPECT_GE(connections.deadlines.front(), before + kBrokerReleaseBudget);
  EXPECT_EQ(diagnostics.drained(), "");
  EXPECT_EQ(resources.debuggerLeaseCount({kT, 5}), 0);
}

TEST(BrokerClientRelease, DispatchedClipboardAnswersAreReportedOnce) {
  const struct {
    std::optional<std::size_t> pending;
    std::string line;
  } cases[] = {
      {1, R"({"cancelled":false,"code":"clipboard.clientEndedWithDispatchedResponses","outcomeCertain":false,"pendingCount":1})"
          "\n"},
      {0, ""},
      {std::nullopt, ""},  // the connection is gone: the binding is dropped
  };
  for (const auto& c : cases) {
    BrowserConnectionBrokerClientResources resources;
    resources.addClipboardBinding({kT, 5, "bridge"});
    RecordedHostConnections connections;
    connections.pendingClipboardAnswers = c.pending;
    DiagnosticsPipe diagnostics;
    releaseClientResources(resources, std::nullopt, connections, diagnostics.write);
    EXPECT_EQ(connections.calls, std::vector<std::string>{"clipboard connection-1 bridge 5"});
    EXPECT_EQ(diagnostics.drained(), c.line);
    EXPECT_TRUE(resources.takeClipboardBindings(std::nullopt).empty());
  }
}

TEST(BrokerClientRelease, InvalidatingOneTargetKeepsTheOtherTargets) {
  BrowserConnectionBrokerClientResources resources;
  resources.addDebuggerSubscription({kT, "s1"});
  resources.addDebuggerSubscription({kU, "s2"});
  ASSERT_TRUE(resources.addDebuggerLease({kU, 9}));
  RecordedHostConnections connections;
  DiagnosticsPipe diagnostics;
  releaseClientResources(resources, kT, connections, diagnostics.write);
  EXPECT_EQ(connections.calls, std::vector<std::string>{"debugger connection-1 s1"});
  EXPECT_EQ(resources.debuggerLeaseCount({kU, 9}), 1);
}

TEST(BrokerClientRelease, LeasesOfAVanishedConnectionAreForgottenAfterTheFirstMiss) {
  BrowserConnectionBrokerClientResources resources;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(resources.addDebuggerLease({kT, 5}));
  resources.addDebuggerSubscription({kT, "s1"});
  RecordedHostConnections connections;
  connections.live = false;
  DiagnosticsPipe diagnostics;
  releaseClientResources(resources, std::nullopt, connections, diagnostics.write);
  EXPECT_EQ(connections.calls, (std::vector<std::string>{"debugger connection-1 s1", "lease connection-1 5"}));
  EXPECT_EQ(resources.debuggerLeaseCount({kT, 5}), 0);
}

}  // namespace
}  // namespace browser_provider
