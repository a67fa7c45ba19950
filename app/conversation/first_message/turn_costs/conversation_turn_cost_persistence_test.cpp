#include "app/conversation/first_message/turn_costs/conversation_turn_cost_persistence.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/shared_values/testing/model_test_values.hpp"
#include "app/conversation/first_message/turn_costs/macos_conversation_turn_cost_snapshot_store.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kCommitParams =
    R"({"turnId":"turn-1","presentation":{"routeID":"r","model":"m","modelDisplayName":"M","pricingRevision":"p",)"
    R"("llmCallCount":1,"imageCallCount":0,"imageModels":[],"inputTokens":4,"cachedInputTokens":1,)"
    R"("cacheWriteInputTokens":1,"outputTokens":2,"reasoningOutputTokens":1,"llmCostCNYMicrounits":5,)"
    R"("imageCostCNYMicrounits":0,"totalCostCNYMicrounits":5,"cnyMicrounitsPerUSD":7000000}})";

class TurnCostPersistenceTest : public ::testing::Test {
 protected:
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return foundation::testing::waitOnIoContext(io_, boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future),
                                                20s, "the turn-cost persistence");
  }

  ConversationTurnCostSnapshotAccess storeAccess() {
    return ConversationTurnCostSnapshotAccess::available(std::make_shared<MacOSConversationTurnCostSnapshotStore>(
        io_.get_executor(), temporary_.path() / "costs" / "turn-costs.json", blocking_));
  }

  std::string text(const foundation::Json& json) { return foundation::writeJson(json).value(); }

  foundation::testing::TemporaryDirectory temporary_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::BlockingExecutor blocking_{1};
  const ConversationTurnCostSnapshotAccess disabled_ =
      ConversationTurnCostSnapshotAccess::unavailable(ConversationTurnCostSnapshotCompositionFailure::disabled);
};

TEST_F(TurnCostPersistenceTest, CommitChecksThreadThenParamsThenTheAccess) {
  const auto params = testing::json(kCommitParams);
  struct Case {
    const char* name;
    std::optional<ThreadID> thread;
    foundation::Json params;
    std::string code;
  };
  const Case cases[] = {
      {"no thread, invalid params", std::nullopt, testing::json("{}"), "threadRequired"},
      {"empty turn", testing::thread("t1"), testing::json(R"({"turnId":"","presentation":{}})"), "invalidTurnCostSnapshot"},
      {"no presentation", testing::thread("t1"), testing::json(R"({"turnId":"turn-1"})"), "invalidTurnCostSnapshot"},
      {"as composed", testing::thread("t1"), params, "turnCostSnapshotsUnavailable"},
  };
  for (const auto& example : cases) {
    auto answer = run(commitTurnCostSnapshot(example.thread, example.params, disabled_));
    ASSERT_FALSE(answer) << example.name;
    EXPECT_EQ(answer.error().code(), example.code) << example.name;
  }
}

TEST_F(TurnCostPersistenceTest, ACommittedCostIsReportedWithTheThreadsAnswers) {
  auto access = storeAccess();
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto persisted = run(commitTurnCostSnapshot(testing::thread("t1"), testing::json(kCommitParams), access));
    ASSERT_TRUE(persisted) << persisted.error().code();
    EXPECT_EQ(text(*persisted), R"({"persisted":true})");
  }
  auto annotated = run(annotateTurnCostPersistence(testing::json(R"({"thread":{}})"), testing::thread("t1"), access));
  const auto* report = annotated.find(kTurnCostPersistenceMember);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report->findString("status"), "ready");
  ASSERT_EQ(report->find("snapshots")->ifArray()->size(), 1u);
  EXPECT_EQ(*report->find("snapshots")->ifArray()->front().findString("threadId"), "t1");

  auto other = run(annotateTurnCostPersistence(testing::json("{}"), testing::thread("t2"), access));
  EXPECT_EQ(text(other), R"({"wayfernTurnCostPersistence":{"snapshots":[],"status":"ready"}})");
}

TEST_F(TurnCostPersistenceTest, ReportsSayWhyThereAreNoCosts) {
  EXPECT_EQ(text(run(annotateTurnCostPersistence(testing::json(R"({"turns":[]})"), testing::thread("t1"), disabled_))),
            R"({"turns":[],"wayfernTurnCostPersistence":{"failureCode":"disabled","status":"failed"}})");
  const auto location = ConversationTurnCostSnapshotAccess::unavailable(ConversationTurnCostSnapshotCompositionFailure::location);
  EXPECT_EQ(text(run(annotateTurnCostPersistence(testing::json("{}"), testing::thread("t1"), location))),
            R"({"wayfernTurnCostPersistence":{"failureCode":"locationUnavailable","status":"failed"}})");
  EXPECT_EQ(run(annotateTurnCostPersistence(foundation::Json(nullptr), testing::thread("t1"), disabled_)), foundation::Json(nullptr));

  // A store that cannot read its file: the answer still goes out, with the store's code.
  foundation::testing::writeTestFile(temporary_.path() / "costs" / "turn-costs.json", "{");
  std::filesystem::permissions(temporary_.path() / "costs", std::filesystem::perms::owner_all);
  std::filesystem::permissions(temporary_.path() / "costs" / "turn-costs.json",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(text(run(annotateTurnCostPersistence(testing::json("{}"), testing::thread("t1"), storeAccess()))),
            R"({"wayfernTurnCostPersistence":{"failureCode":"payloadDecodingFailed","status":"failed"}})");
}

}  // namespace
}  // namespace wayfern
