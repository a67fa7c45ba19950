// The end of a generation's owned processes against real ones: helpers that close in order, one that
// ignores "shutdown" and one whose closure cannot be proven. Prints how long the end of a generation took.
#include "app/browser_integration/owned_runtime/shut_down/owned_browser_process_closure.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app/browser_integration/owned_runtime/lifecycle/owned_browser_process_lifecycle_startup.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_lifecycle_test_fixture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::process_closure_test {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::LifecyclePeer;
using testing::LifecycleServiceFixture;
using Views = std::vector<MacOSOwnedBrowserProcessLifecycleService::RegistrationView>;

std::string newId() { return foundation::Uuid::random().lowercaseText(); }

TEST(OwnedBrowserProcessClosure, AGenerationWhoseHelpersCloseInOrderEndsVerifiedWellWithinItsGoal) {
  constexpr int kRegistrations = 4;
  LifecycleServiceFixture fixture;
  fixture.start();
  std::vector<std::unique_ptr<LifecyclePeer>> peers;
  for (int index = 0; index < kRegistrations; ++index) {
    // Made in place: a peer never moves, its end kills its processes.
    peers.emplace_back(
        new LifecyclePeer(fixture.peer(newId(), {"register", "read", "read", "closed", "read", "close"})));
  }
  ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == kRegistrations; }));

  foundation::BlockingExecutor blocking;
  const auto started = std::chrono::steady_clock::now();
  const auto closure = fixture.run(closeOwnedBrowserProcesses(fixture.service()));
  fixture.run(stopOwnedBrowserProcessLifecycle(fixture.service(), blocking));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::printf("shut-down of a generation with %d registrations: %.1f ms (goal under 3000 ms)\n", kRegistrations,
              static_cast<double>(took.count()) / 1000.0);

  EXPECT_EQ(closure, (OwnedBrowserProcessClosure{true, false, std::nullopt}));
  EXPECT_LT(took, 3s);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fixture.endpoint().socketPath).parent_path()));
  for (const auto& peer : peers) EXPECT_TRUE(peer->exitWithin(kWaitLimit).has_value());
}

TEST(OwnedBrowserProcessClosure, ProcessesThatOutliveTheWaitAreKilledAndCountAsEndedWithTheirReceiptLost) {
  struct Case {
    std::string name;
    std::vector<std::string> steps;
    bool parentStays;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a runtime that ignores shutdown",
       {"register", "read", "read", "pause"},
       true,
       "processLifecycleClosure.timedOut"},
      {"a closure that cannot be proven",
       {"register", "read", "closed-twice", "drain"},
       false,
       "processLifecycleClosure.closureUnknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LifecycleServiceFixture fixture;
    fixture.start();
    auto peer = fixture.peer(newId(), c.steps, c.parentStays);
    ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == 1; }));
    const auto closure = fixture.run(closeOwnedBrowserProcesses(fixture.service(), 200, 3'000));
    EXPECT_EQ(closure, (OwnedBrowserProcessClosure{true, true, c.reason}));
    EXPECT_TRUE(peer.exitWithin(kWaitLimit).has_value());
  }
}

TEST(OwnedBrowserProcessLifecycleStartup, TheHelperLearnsTheSocketAndNonceOrTheStartFailsWithItsReason) {
  LifecycleServiceFixture fixture;
  const auto entries = startOwnedBrowserProcessLifecycle(fixture.service(), fixture.root());
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].first, "CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET");
  EXPECT_TRUE((*entries)[0].second.starts_with(fixture.root().string() + "/BrowserProcessLifecycle."));
  EXPECT_EQ((*entries)[1].first, "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE");
  EXPECT_EQ((*entries)[1].second.size(), 64u);

  LifecycleServiceFixture other;
  EXPECT_EQ(startOwnedBrowserProcessLifecycle(other.service(), other.root() / "missing"),
            std::unexpected(std::string("processLifecycleStartup.invalidProductRoot")));
}

}  // namespace
}  // namespace wayfern::process_closure_test
