// Ratings checked against the stand-in runtime's own history, read through the running bus over real
// pipes: the stand-in keeps the thread's turns and items (a conversations file written before it starts)
// and pages its listings.
#include "app/conversation/commands/feedback/response_feedback_target_validation.hpp"

#include <gtest/gtest.h>

#include "app/conversation/commands/feedback/testing/rated_history_fixture.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::agentMessage;
using testing::turn;
using TargetKind = ResponseFeedbackTargetFailure::Kind;

class ResponseFeedbackTargetTest : public testing::RatedHistoryFixture {
 protected:
  // "accepted", or the failure's kind.
  std::string check(std::string turnID, std::string itemID) {
    const auto outcome = await(validateResponseFeedbackTarget(*item_, std::move(turnID), std::move(itemID)));
    if (outcome) return "accepted";
    switch (outcome.error().kind) {
      case TargetKind::invalidRequest:
        return "invalidRequest";
      case TargetKind::unavailable:
        return "unavailable";
      case TargetKind::runtime:
        return "runtime";
    }
    return "?";
  }
};

TEST_F(ResponseFeedbackTargetTest, OnlyAnEndedTurnsAnswerCanBeRated) {
  startWithHistory({
      turn("turn-done", "completed", {agentMessage("early"), agentMessage("last")}),
      turn("turn-null-phase", "completed",
           {agentMessage("commentary", Json("commentary")), agentMessage("plain", Json(nullptr))}),
      turn("turn-interrupted", "interrupted", {agentMessage("unmarked")}),
      turn("turn-interrupted-final", "interrupted", {agentMessage("answer", Json("final_answer"))}),
      turn("turn-failed-final", "failed",
           {agentMessage("answer", Json("final_answer")), JsonObject{{"type", "reasoning"}, {"id", "r"}}}),
      turn("turn-commentary-last", "completed",
           {agentMessage("answer", Json("final_answer")), agentMessage("thinking", Json("commentary"))}),
      turn("turn-running", "inProgress", {agentMessage("partial")}),
      turn("turn-no-status", "", {agentMessage("x")}),
  });
  const struct {
    std::string turn;
    std::string item;
    std::string outcome;
  } rows[] = {
      {"turn-done", "last", "accepted"},
      {"turn-done", "early", "invalidRequest"},
      {"turn-null-phase", "plain", "accepted"},
      {"turn-interrupted", "unmarked", "invalidRequest"},
      {"turn-interrupted-final", "answer", "accepted"},
      {"turn-failed-final", "answer", "accepted"},
      {"turn-commentary-last", "answer", "invalidRequest"},
      {"turn-commentary-last", "thinking", "invalidRequest"},
      {"turn-running", "partial", "invalidRequest"},
      {"turn-no-status", "x", "invalidRequest"},
      {"turn-unknown", "x", "invalidRequest"},
  };
  for (const auto& row : rows) EXPECT_EQ(check(row.turn, row.item), row.outcome) << row.turn << " " << row.item;
}

TEST_F(ResponseFeedbackTargetTest, ATurnFoundOnALaterPageOfAHundredIsAccepted) {
  JsonArray turns;
  turns.push_back(turn("turn-oldest", "completed", {agentMessage("oldest-answer")}));
  for (int index = 0; index < 250; ++index) {
    turns.push_back(turn("turn-" + std::to_string(index), "completed", {agentMessage("a-" + std::to_string(index))}));
  }
  startWithHistory(std::move(turns));
  // Newest first: the oldest turn is on the third page.
  EXPECT_EQ(check("turn-oldest", "oldest-answer"), "accepted");
  const auto methods = standInRequestMethods();
  EXPECT_EQ(std::ranges::count(methods, "thread/turns/list"), 3);
  const auto params = sentParams("thread/turns/list");
  EXPECT_EQ(*params.findString("cursor"), "200");
  EXPECT_EQ(*params.findString("itemsView"), "notLoaded");
  EXPECT_EQ(*params.findString("sortDirection"), "desc");
  EXPECT_EQ(*sentParams("thread/items/list").findString("turnId"), "turn-oldest");
}

TEST_F(ResponseFeedbackTargetTest, ARunningTurnIsRefusedBeforeAnyListing) {
  // Reading the thread makes the stand-in say its turn "turn-live" started, and it keeps running.
  startWithHistory({turn("turn-done", "completed", {agentMessage("last")})},
                   R"([{"on": "request", "method": "thread/read", "times": 1, "do": [
                        {"op": "notify", "method": "turn/started",
                         "params": {"threadId": "thread-1", "turn": {"id": "turn-live", "status": "inProgress", "items": []}}}]}])");
  const auto read = await(bus_->sendCommand(
      AgentRuntimeMethod::threadRead, Json(JsonObject{{"threadId", "thread-1"}, {"includeTurns", false}}),
      item_->channel->id(), thread_, clock_.continuousNow() + std::chrono::seconds(10), std::nullopt));
  ASSERT_TRUE(read.has_value());
  ASSERT_TRUE(foundation::testing::eventually([&] {
    const auto lifecycle = await(bus_->turnLifecycleSnapshot(thread_));
    return lifecycle.activeTurnID && lifecycle.activeTurnID->rawValue() == "turn-live";
  }));
  EXPECT_EQ(check("turn-live", "anything"), "invalidRequest");
  const auto methods = standInRequestMethods();
  EXPECT_EQ(std::ranges::count(methods, "thread/turns/list"), 0);
  EXPECT_EQ(std::ranges::count(methods, "thread/items/list"), 0);
  // Another turn of the same thread is still checked.
  EXPECT_EQ(check("turn-done", "last"), "accepted");
}

TEST_F(ResponseFeedbackTargetTest, WithoutAThreadOrChannelTheCheckCannotBeMade) {
  startWithHistory({turn("turn-done", "completed", {agentMessage("last")})});
  item_->channel = nullptr;
  EXPECT_EQ(check("turn-done", "last"), "unavailable");
  item_->channel = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  item_->thread = std::nullopt;
  EXPECT_EQ(check("turn-done", "last"), "unavailable");
  EXPECT_EQ(std::ranges::count(standInRequestMethods(), "thread/turns/list"), 0);
}

TEST_F(ResponseFeedbackTargetTest, AnItemListingThatRepeatsItsCursorOrIsUnreadableCannotBeChecked) {
  const struct {
    std::string what;
    std::string answer;
    long itemRequests;
  } rows[] = {
      {"the cursor given again", R"({"data": [], "nextCursor": "again"})", 2},
      {"no data array", R"({"data": {}, "nextCursor": null})", 1},
  };
  long before = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (bus_) {
      await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
      bus_.reset();
    }
    startWithHistory({turn("turn-done", "completed", {agentMessage("last")})},
                     R"([{"on": "request", "method": "thread/items/list", "do": [{"op": "respond", "result": )" +
                         row.answer + "}]}]");
    EXPECT_EQ(check("turn-done", "last"), "unavailable");
    // The stand-in's record is kept across its runs.
    const long items = std::ranges::count(standInRequestMethods(), "thread/items/list");
    EXPECT_EQ(items - before, row.itemRequests);
    before = items;
  }
}

}  // namespace
}  // namespace wayfern
