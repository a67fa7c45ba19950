#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using ListChangeEvidence = AgentRuntimeConversationListChangeEvidence;
using ListChangeFailure = AgentRuntimeConversationListChangeProjectionFailure;
using HistoryFailure = ConversationHistoryProjectionFailure;
using Status = ConversationHistoryThreadStatus;
using Flag = ConversationHistoryActiveFlag;

struct NoEvidence {};
using EvidenceOutcome = std::variant<NoEvidence, ListChangeEvidence, ListChangeFailure>;

using testing::thread;

ConversationHistoryStartedThreadProjection startedThread(std::string_view id, bool visible) {
  return {{{thread(id), ConversationHistoryTargetApplicationResolution::unidentified(), "Draft", "first words",
            std::chrono::sys_seconds(std::chrono::seconds(1700000000)), Status::notLoaded()},
           "/home/u/AgentWorkspaces/com.example.app/1"},
          visible};
}

const std::string kStartedThread =
    R"({"thread":{"id":"t9","name":"Draft","preview":"first words","cwd":"/home/u/AgentWorkspaces/com.example.app/1",)"
    R"("updatedAt":1700000000,"status":{"type":"notLoaded"},"ephemeral":false,"source":"appServer"}})";

const std::string kEphemeralStartedThread =
    R"({"thread":{"id":"t9","name":"Draft","preview":"first words","cwd":"/home/u/AgentWorkspaces/com.example.app/1",)"
    R"("updatedAt":1700000000,"status":{"type":"notLoaded"},"ephemeral":true,"source":"appServer"}})";

std::string describe(const std::expected<std::optional<ListChangeEvidence>, ListChangeFailure>& result) {
  if (!result) return "failure " + std::string(result.error().code());
  return *result ? "evidence" : "no evidence";
}

TEST(ConversationListChangeEvidence, ProjectsThreadListNotifications) {
  struct Case {
    std::string method;
    std::optional<std::string> params;  // JSON text; absent: the notification has no params
    EvidenceOutcome expected;
  };
  const Case cases[] = {
      // A started thread goes through the history projection; its failures are wrapped, nothing else is checked.
      {"thread/started", kStartedThread, ListChangeEvidence::started(startedThread("t9", true))},
      // A thread kept out of top-level history is still reported; the observer decides what to show.
      {"thread/started", kEphemeralStartedThread, ListChangeEvidence::started(startedThread("t9", false))},
      {"thread/started", std::nullopt, ListChangeFailure::history(HistoryFailure::responseObjectMissing())},
      {"thread/started", R"([{"threadId":"t9"}])", ListChangeFailure::history(HistoryFailure::responseObjectMissing())},
      {"thread/started", R"({"threadId":"t9"})", ListChangeFailure::history(HistoryFailure::threadObjectMissing(0))},
      {"thread/started", R"({"thread":{"id":"t9","ephemeral":false}})",
       ListChangeFailure::history(HistoryFailure::sourceMissing(0))},

      {"thread/status/changed", R"({"threadId":"t1","status":{"type":"active","activeFlags":["waitingOnUserInput"]}})",
       ListChangeEvidence::statusChanged(thread("t1"), Status::active({Flag::waitingOnUserInput()}))},
      {"thread/status/changed", R"({"threadId":"t1","status":{"type":"archivedSoon"}})",
       ListChangeEvidence::statusChanged(thread("t1"), Status::unknown("archivedSoon"))},
      {"thread/status/changed", std::nullopt, ListChangeFailure::paramsObjectMissing("thread/status/changed")},
      // The thread identifier is read before the status is looked at.
      {"thread/status/changed", R"({"status":7})", ListChangeFailure::threadIdentifierMissing("thread/status/changed")},
      {"thread/status/changed", R"({"threadId":"t1"})", ListChangeFailure::history(HistoryFailure::statusMissing(0))},
      {"thread/status/changed", R"({"threadId":"t1","status":{"type":"active"}})",
       ListChangeFailure::history(HistoryFailure::activeFlagsMissing(0))},

      {"thread/name/updated", R"({"threadId":"t1","threadName":"Renamed"})",
       ListChangeEvidence::nameUpdated(thread("t1"), "Renamed")},
      {"thread/name/updated", R"({"threadId":"t1","threadName":""})",
       ListChangeEvidence::nameUpdated(thread("t1"), "")},
      {"thread/name/updated", R"({"threadId":"t1","threadName":null})",
       ListChangeEvidence::nameUpdated(thread("t1"), std::nullopt)},
      {"thread/name/updated", R"({"threadId":"t1"})", ListChangeEvidence::nameUpdated(thread("t1"), std::nullopt)},
      {"thread/name/updated", R"({"threadId":"t1","threadName":12})", ListChangeFailure::threadNameInvalid()},
      {"thread/name/updated", R"({"threadId":"t1","threadName":{"text":"x"}})", ListChangeFailure::threadNameInvalid()},
      // The name is read before the thread identifier.
      {"thread/name/updated", R"({"threadName":12})", ListChangeFailure::threadNameInvalid()},
      {"thread/name/updated", R"({"threadName":"x"})",
       ListChangeFailure::threadIdentifierMissing("thread/name/updated")},
      {"thread/name/updated", R"({"threadId":"","threadName":"x"})",
       ListChangeFailure::threadIdentifierInvalid("thread/name/updated",
                                                  ThreadIDValidationFailure::emptyAppServerValue)},

      {"thread/archived", R"({"threadId":"t1"})", ListChangeEvidence::archived(thread("t1"))},
      {"thread/archived", R"(["t1"])", ListChangeFailure::paramsObjectMissing("thread/archived")},
      {"thread/archived", std::nullopt, ListChangeFailure::paramsObjectMissing("thread/archived")},
      {"thread/archived", "null", ListChangeFailure::paramsObjectMissing("thread/archived")},
      {"thread/archived", R"("t1")", ListChangeFailure::paramsObjectMissing("thread/archived")},
      {"thread/unarchived", R"({"threadId":"t1","extra":[1]})", ListChangeEvidence::unarchived(thread("t1"))},
      {"thread/unarchived", R"({"thread":{"id":"t1"}})",
       ListChangeFailure::threadIdentifierMissing("thread/unarchived")},
      {"thread/deleted", R"({"threadId":" t 1 "})", ListChangeEvidence::deleted(thread(" t 1 "))},
      {"thread/deleted", R"({"threadId":""})",
       ListChangeFailure::threadIdentifierInvalid("thread/deleted", ThreadIDValidationFailure::emptyAppServerValue)},
      {"thread/deleted", R"({"threadId":7})", ListChangeFailure::threadIdentifierMissing("thread/deleted")},
      {"thread/deleted", R"({"threadId":null})", ListChangeFailure::threadIdentifierMissing("thread/deleted")},
      {"thread/deleted", R"({"threadId":["t1"]})", ListChangeFailure::threadIdentifierMissing("thread/deleted")},

      // Other methods concern no list, whatever their params.
      {"turn/completed", R"({"threadId":"t1"})", NoEvidence{}},
      {"item/started", std::nullopt, NoEvidence{}},
      {"thread/list", "[]", NoEvidence{}},
      {"Thread/Archived", R"({"threadId":"t1"})", NoEvidence{}},
      {"thread/ARCHIVED", std::nullopt, NoEvidence{}},
      {"thread/archived ", std::nullopt, NoEvidence{}},
      {"Thread/started", std::nullopt, NoEvidence{}},
      {"", std::nullopt, NoEvidence{}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.method + " " + testCase.params.value_or("<no params>"));
    const auto params = testCase.params.transform([](const std::string& text) { return foundation::readJson(text).value(); });
    const auto result = ListChangeEvidence::initFromNotification(testCase.method, params);
    if (std::holds_alternative<NoEvidence>(testCase.expected)) {
      EXPECT_TRUE(result.has_value() && !result->has_value()) << describe(result);
    } else if (const auto* evidence = std::get_if<ListChangeEvidence>(&testCase.expected)) {
      ASSERT_TRUE(result.has_value() && result->has_value()) << describe(result);
      EXPECT_EQ(**result, *evidence);
    } else {
      const auto& failure = std::get<ListChangeFailure>(testCase.expected);
      ASSERT_FALSE(result.has_value()) << describe(result) << ", expected failure " << failure.code();
      EXPECT_EQ(result.error(), failure) << describe(result);
    }
  }
}

TEST(ConversationListChangeEvidence, CasesWithTheSamePayloadStayApart) {
  const AgentRuntimeGeneration generation{foundation::Uuid::random()};
  EXPECT_NE(ListChangeEvidence::generationUnavailable(generation), ListChangeEvidence::deliveryLag(generation));
  EXPECT_NE(ListChangeEvidence::generationUnavailable(std::nullopt), ListChangeEvidence::deliveryLag(std::nullopt));
  EXPECT_NE(ListChangeEvidence::generationAvailable(generation), ListChangeEvidence::generationUnavailable(generation));
  EXPECT_NE(ListChangeEvidence::archived(thread("t1")), ListChangeEvidence::unarchived(thread("t1")));
  EXPECT_NE(ListChangeEvidence::unarchived(thread("t1")), ListChangeEvidence::deleted(thread("t1")));
  EXPECT_NE(ListChangeEvidence::nameUpdated(thread("t1"), std::nullopt),
            ListChangeEvidence::nameUpdated(thread("t1"), ""));
  EXPECT_NE(ListChangeEvidence::started(startedThread("t1", true)),
            ListChangeEvidence::started(startedThread("t1", false)));
  EXPECT_NE(ListChangeFailure::paramsObjectMissing("thread/archived"),
            ListChangeFailure::threadIdentifierMissing("thread/archived"));
  EXPECT_NE(ListChangeFailure::paramsObjectMissing("thread/archived"),
            ListChangeFailure::paramsObjectMissing("thread/deleted"));
  EXPECT_NE(ListChangeFailure::history(HistoryFailure::statusMissing(0)),
            ListChangeFailure::history(HistoryFailure::statusMissing(1)));
}

}  // namespace
}  // namespace wayfern
