// The owned-browser worker's limits, on the real program: line lengths and the identifiers of a session.
#include <gtest/gtest.h>

#include <string>

#include "workers/owned_browser_worker/owned_worker.hpp"
#include "workers/owned_browser_worker/owned_worker_output.hpp"
#include "workers/owned_browser_worker/testing/owned_browser_worker_peer.hpp"

namespace workers {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::kTestBootstrap;
using testing::OwnedBrowserWorkerPeer;
using testing::ownedWorkerExit;
using testing::protocolErrorLine;

// An "initialize" line of exactly `bytes` bytes before its line feed: the bootstrap and a comment.
std::string initializeLineOfLength(std::size_t bytes) {
  const std::string source = std::string(kTestBootstrap) + "\n//";
  const auto bare = foundation::writeJson(Json(JsonObject{{"kind", "initialize"}, {"source", source}})).value();
  return foundation::writeJson(Json(JsonObject{{"kind", "initialize"}, {"source", source + std::string(bytes - bare.size(), 'x')}}))
      .value();
}

TEST(OwnedWorkerLimits, TakesLinesOfUpToSixteenMebibytes) {
  OwnedBrowserWorkerPeer worker;
  const auto longest = initializeLineOfLength(kOwnedWorkerMaximumLineBytes);
  ASSERT_EQ(longest.size(), kOwnedWorkerMaximumLineBytes);
  ASSERT_TRUE(worker.sendBytes(longest + "\n"));
  EXPECT_EQ(worker.readLineText(), R"({"kind":"ready","protocolVersion":"corvane-talvo-owned-worker-v1"})");
  EXPECT_EQ(worker.closeAndWait(), ownedWorkerExit(0));
}

TEST(OwnedWorkerLimits, RefusesLongerLinesAndLongerInputWithoutALineFeed) {
  const auto tooLong = initializeLineOfLength(kOwnedWorkerMaximumLineBytes + 1);
  {
    SCOPED_TRACE("a line of 16 MiB + 1 bytes whose line feed comes with its last bytes");
    OwnedBrowserWorkerPeer worker;
    // The last two bytes go in one write, which a pipe never splits.
    ASSERT_TRUE(worker.sendBytes(std::string_view(tooLong).substr(0, tooLong.size() - 1)));
    ASSERT_TRUE(worker.sendBytes(tooLong.substr(tooLong.size() - 1) + "\n"));
    EXPECT_EQ(worker.readLineText(), protocolErrorLine("input-frame-invalid"));
    EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
  }
  {
    SCOPED_TRACE("16 MiB + 1 bytes without a line feed");
    OwnedBrowserWorkerPeer worker;
    ASSERT_TRUE(worker.sendBytes(tooLong));
    EXPECT_EQ(worker.readLineText(), protocolErrorLine("input-frame-limit"));
    EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
  }
}

TEST(OwnedWorkerLimits, RunsAtMostFourThousandNinetySixProgramsPerSession) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  constexpr std::size_t kBatch = 64;
  static_assert(OwnedWorker::kMaximumCallIdentifiers % kBatch == 0);
  for (std::size_t first = 0; first < OwnedWorker::kMaximumCallIdentifiers; first += kBatch) {
    std::string lines;
    for (std::size_t call = first; call < first + kBatch; ++call) {
      lines += foundation::writeJson(Json(JsonObject{{"kind", "execute"}, {"callId", "c" + std::to_string(call)}, {"code", ""}})).value() + "\n";
    }
    ASSERT_TRUE(worker.sendBytes(lines));
    for (std::size_t call = first; call < first + kBatch; ++call) {
      ASSERT_EQ(worker.readLine()->at("kind"), Json("complete")) << "call " << call;
    }
  }
  ASSERT_TRUE(worker.execute("one too many", ""));
  EXPECT_EQ(worker.readLineText(), protocolErrorLine("execute-invalid"));
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
}

TEST(OwnedWorkerLimits, AllowsTwoHundredFiftySixPendingHostCalls) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  ASSERT_TRUE(worker.execute("c1", "for (let i = 0; i < 257; i++) api.host('browser.setup', i); await new Promise(() => {});"));
  for (std::size_t call = 0; call < OwnedWorker::kMaximumPendingHostCalls; ++call) {
    ASSERT_EQ(worker.readLine()->at("kind"), Json("hostCall")) << "call " << call;
  }
  EXPECT_EQ(worker.readLineText(), protocolErrorLine("host-call-invalid"));
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
}

// 256 rounds of 256 concurrent host calls issue 65,536 request ids; the next one is refused.
TEST(OwnedWorkerLimits, IssuesAtMostSixtyFiveThousandFiveHundredThirtySixRequestIdsPerSession) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  ASSERT_TRUE(worker.execute("c1", "for (let round = 0; round < 256; round++) {"
                                   "  await Promise.all(Array.from({length: 256}, () => api.host('browser.setup', null)));"
                                   "} await api.host('browser.setup', null);"));
  // The bootstrap numbers its request ids "c1:1", "c1:2", ... in the order it sends them.
  constexpr std::size_t kRound = OwnedWorker::kMaximumPendingHostCalls;
  std::size_t issued = 0;
  for (std::size_t round = 0; round < OwnedWorker::kMaximumIssuedRequestIdentifiers / kRound; ++round) {
    std::string answers;
    for (std::size_t call = 0; call < kRound; ++call) {
      const auto requestId = "c1:" + std::to_string(++issued);
      const auto hostCall = worker.readLineText();
      ASSERT_TRUE(hostCall && hostCall->ends_with(R"("requestId":")" + requestId + R"("})")) << "request " << issued;
      answers += R"({"callId":"c1","kind":"hostResult","payload":null,"requestId":")" + requestId + R"(","succeeded":true})" "\n";
    }
    ASSERT_TRUE(worker.sendBytes(answers));
  }
  EXPECT_EQ(worker.readLineText(), protocolErrorLine("host-call-invalid"));
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
}

}  // namespace
}  // namespace workers
