#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Evidence = AgentRuntimeConversationListChangeEvidence;
using Failure = AgentRuntimeConversationListChangeProjectionFailure;
using HistoryFailure = ConversationHistoryProjectionFailure;
using Status = ConversationHistoryThreadStatus;
using Flag = ConversationHistoryActiveFlag;

struct NoEvidence {};
using Outcome = std::variant<NoEvidence, Evidence, Failure>;

ThreadID thread(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }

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

std::string describe(const std::expected<std::optional<Evidence>, Failure>& result) {
  if (!result) return "failure " + std::string(result.error().code());
  return *result ? "evidence" : "no evidence";
}

TEST(ConversationListChangeEvidence, ProjectsThreadListNotifications) {
  struct Case {
    std::string method;
    std::optional<std::string> params;  // JSON text; absent: the notification has no params
    Outcome expected;
  };
  const Case cases[] = {
      // A started thread goes through the history projection; its failures are wrapped, nothing else is checked.
      {"thread/started", kStartedThread, Evidence::started(startedThread("t9", true))},
      // A thread kept out of top-level history is still reported; the observer decides what to show.
      {"thread/started", kEphemeralStartedThread, Evidence::started(startedThread("t9", false))},
      {"thread/started", std::nullopt, Failure::history(HistoryFailure::responseObjectMissing())},
      {"thread/started", R"([{"threadId":"t9"}])", Failure::history(HistoryFailure::responseObjectMissing())},
      {"thread/started", R"({"threadId":"t9"})", Failure::history(HistoryFailure::threadObjectMissing(0))},
      {"thread/started", R"({"thread":{"id":"t9","ephemeral":false}})", Failure::history(HistoryFailure::sourceMissing(0))},

      {"thread/status/changed", R"({"threadId":"t1","status":{"type":"active","activeFlags":["waitingOnUserInput"]}})",
       Evidence::statusChanged(thread("t1"), Status::active({Flag::waitingOnUserInput()}))},
      {"thread/status/changed", R"({"threadId":"t1","status":{"type":"archivedSoon"}})",
       Evidence::statusChanged(thread("t1"), Status::unknown("archivedSoon"))},
      {"thread/status/changed", std::nullopt, Failure::paramsObjectMissing("thread/status/changed")},
      // The thread identifier is read before the status is looked at.
      {"thread/status/changed", R"({"status":7})", Failure::threadIdentifierMissing("thread/status/changed")},
      {"thread/status/changed", R"({"threadId":"t1"})", Failure::history(HistoryFailure::statusMissing(0))},
      {"thread/status/changed", R"({"threadId":"t1","status":{"type":"active"}})",
       Failure::history(HistoryFailure::activeFlagsMissing(0))},

      {"thread/name/updated", R"({"threadId":"t1","threadName":"Renamed"})", Evidence::nameUpdated(thread("t1"), "Renamed")},
      {"thread/name/updated", R"({"threadId":"t1","threadName":""})", Evidence::nameUpdated(thread("t1"), "")},
      {"thread/name/updated", R"({"threadId":"t1","threadName":null})", Evidence::nameUpdated(thread("t1"), std::nullopt)},
      {"thread/name/updated", R"({"threadId":"t1"})", Evidence::nameUpdated(thread("t1"), std::nullopt)},
      {"thread/name/updated", R"({"threadId":"t1","threadName":12})", Failure::threadNameInvalid()},
      {"thread/name/updated", R"({"threadId":"t1","threadName":{"text":"x"}})", Failure::threadNameInvalid()},
      // The name is read before the thread identifier.
      {"thread/name/updated", R"({"threadName":12})", Failure::threadNameInvalid()},
      {"thread/name/updated", R"({"threadName":"x"})", Failure::threadIdentifierMissing("thread/name/updated")},
      {"thread/name/updated", R"({"threadId":"","threadName":"x"})",
       Failure::threadIdentifierInvalid("thread/name/updated", ThreadIDValidationFailure::emptyAppServerValue)},

      {"thread/archived", R"({"threadId":"t1"})", Evidence::archived(thread("t1"))},
      {"thread/archived", R"(["t1"])", Failure::paramsObjectMissing("thread/archived")},
      {"thread/archived", std::nullopt, Failure::paramsObjectMissing("thread/archived")},
      {"thread/archived", "null", Failure::paramsObjectMissing("thread/archived")},
      {"thread/archived", R"("t1")", Failure::paramsObjectMissing("thread/archived")},
      {"thread/unarchived", R"({"threadId":"t1","extra":[1]})", Evidence::unarchived(thread("t1"))},
      {"thread/unarchived", R"({"thread":{"id":"t1"}})", Failure::threadIdentifierMissing("thread/unarchived")},
      {"thread/deleted", R"({"threadId":" t 1 "})", Evidence::deleted(thread(" t 1 "))},
      {"thread/deleted", R"({"threadId":""})",
       Failure::threadIdentifierInvalid("thread/deleted", ThreadIDValidationFailure::emptyAppServerValue)},
      {"thread/deleted", R"({"threadId":7})", Failure::threadIdentifierMissing("thread/deleted")},
      {"thread/deleted", R"({"threadId":null})", Failure::threadIdentifierMissing("thread/deleted")},
      {"thread/deleted", R"({"threadId":["t1"]})", Failure::threadIdentifierMissing("thread/deleted")},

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
    const auto result = Evidence::initFromNotification(testCase.method, params);
    if (std::holds_alternative<NoEvidence>(testCase.expected)) {
      EXPECT_TRUE(result.has_value() && !result->has_value()) << describe(result);
    } else if (const auto* evidence = std::get_if<Evidence>(&testCase.expected)) {
      ASSERT_TRUE(result.has_value() && result->has_value()) << describe(result);
      EXPECT_EQ(**result, *evidence);
    } else {
      const auto& failure = std::get<Failure>(testCase.expected);
      ASSERT_FALSE(result.has_value()) << describe(result) << ", expected failure " << failure.code();
      EXPECT_EQ(result.error(), failure) << describe(result);
    }
  }
}

TEST(ConversationListChangeEvidence, CasesWithTheSamePayloadStayApart) {
  const AgentRuntimeGeneration generation{foundation::Uuid::random()};
  EXPECT_NE(Evidence::generationUnavailable(generation), Evidence::deliveryLag(generation));
  EXPECT_NE(Evidence::generationUnavailable(std::nullopt), Evidence::deliveryLag(std::nullopt));
  EXPECT_NE(Evidence::generationAvailable(generation), Evidence::generationUnavailable(generation));
  EXPECT_NE(Evidence::archived(thread("t1")), Evidence::unarchived(thread("t1")));
  EXPECT_NE(Evidence::unarchived(thread("t1")), Evidence::deleted(thread("t1")));
  EXPECT_NE(Evidence::nameUpdated(thread("t1"), std::nullopt), Evidence::nameUpdated(thread("t1"), ""));
  EXPECT_NE(Evidence::started(startedThread("t1", true)), Evidence::started(startedThread("t1", false)));
  EXPECT_NE(Failure::paramsObjectMissing("thread/archived"), Failure::threadIdentifierMissing("thread/archived"));
  EXPECT_NE(Failure::paramsObjectMissing("thread/archived"), Failure::paramsObjectMissing("thread/deleted"));
  EXPECT_NE(Failure::history(HistoryFailure::statusMissing(0)), Failure::history(HistoryFailure::statusMissing(1)));
}

}  // namespace
}  // namespace wayfern
