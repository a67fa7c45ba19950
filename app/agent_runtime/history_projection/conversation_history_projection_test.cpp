#include "app/agent_runtime/history_projection/conversation_history_projection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using HistoryProjectionFailure = ConversationHistoryProjectionFailure;
using Status = ConversationHistoryThreadStatus;
using Flag = ConversationHistoryActiveFlag;
using EntryResult = std::variant<ConversationHistoryProjectionEntry, HistoryProjectionFailure>;
using StatusResult = std::variant<Status, HistoryProjectionFailure>;

using testing::json;

ConversationHistoryProjectionEntry entry(std::string_view id, std::optional<std::string> name, std::string preview,
                                         std::int64_t seconds, Status status, std::string cwd = "/work/a") {
  return {{ThreadID::initValidatingAppServerValue(id).value(), ConversationHistoryTargetApplicationResolution::unidentified(),
           std::move(name), std::move(preview), std::chrono::sys_seconds(std::chrono::seconds(seconds)), std::move(status)},
          std::move(cwd)};
}

std::string describe(const HistoryProjectionFailure& failure) {
  std::string text(failure.code());
  if (const auto* index = std::get_if<HistoryProjectionFailure::Index>(&failure.payload()))
    text += " at " + std::to_string(index->index);
  if (const auto* invalid = std::get_if<HistoryProjectionFailure::InvalidIdentifier>(&failure.payload())) {
    text += " at " + std::to_string(invalid->index);
  }
  return text;
}

template <typename Value>
void expectResult(const std::expected<Value, HistoryProjectionFailure>& actual,
                  const std::variant<Value, HistoryProjectionFailure>& expected) {
  if (const auto* failure = std::get_if<HistoryProjectionFailure>(&expected)) {
    ASSERT_FALSE(actual.has_value()) << "expected " << describe(*failure);
    EXPECT_EQ(actual.error(), *failure) << "got " << describe(actual.error()) << ", expected " << describe(*failure);
  } else {
    ASSERT_TRUE(actual.has_value()) << "got " << describe(actual.error());
    EXPECT_EQ(*actual, std::get<Value>(expected));
  }
}

TEST(ConversationHistoryProjection, ProjectsAThreadRecordOrNamesTheFirstFailedCheck) {
  struct Case {
    std::string record;
    EntryResult expected;
  };
  const std::int64_t kIndex = 7;
  const Case cases[] = {
      {R"({"id":"t1","name":"Plan","cwd":"/work/a","preview":"hello","recencyAt":20,"updatedAt":30,"status":{"type":"idle"},"extra":1})",
       entry("t1", "Plan", "hello", 20, Status::idle())},
      {R"(["t1"])", HistoryProjectionFailure::threadObjectMissing(kIndex)},
      {R"("t1")", HistoryProjectionFailure::threadObjectMissing(kIndex)},
      {R"({"cwd":"/work/a","updatedAt":1,"status":{"type":"idle"}})",
       HistoryProjectionFailure::identifierMissing(kIndex)},
      {R"({"id":4,"cwd":"/work/a","updatedAt":1,"status":{"type":"idle"}})",
       HistoryProjectionFailure::identifierMissing(kIndex)},
      {R"({"id":"","cwd":"/work/a","updatedAt":1,"status":{"type":"idle"}})",
       HistoryProjectionFailure::identifierInvalid(kIndex, ThreadIDValidationFailure::emptyAppServerValue)},
      // The identifier is checked before everything else that is missing.
      {R"({"id":null})", HistoryProjectionFailure::identifierMissing(kIndex)},
      {R"({"id":" t1 ","name":null,"cwd":"","updatedAt":1,"status":{"type":"idle"}})",
       entry(" t1 ", std::nullopt, "", 1, Status::idle(), "")},
      {R"({"id":"t1","name":"","cwd":"/work/a","preview":5,"updatedAt":1,"status":{"type":"idle"}})",
       entry("t1", "", "", 1, Status::idle())},
      {R"({"id":"t1","name":["x"],"cwd":"/work/a","updatedAt":1,"status":{"type":"idle"}})",
       entry("t1", std::nullopt, "", 1, Status::idle())},
      {R"({"id":"t1","updatedAt":1,"status":{"type":"idle"}})", HistoryProjectionFailure::workspacePathMissing(kIndex)},
      {R"({"id":"t1","cwd":{"path":"/work/a"}})", HistoryProjectionFailure::workspacePathMissing(kIndex)},
      // "recencyAt" wins even when it is the earlier time; one that is no integer is passed over.
      {R"({"id":"t1","cwd":"/work/a","recencyAt":5,"updatedAt":900,"status":{"type":"idle"}})",
       entry("t1", std::nullopt, "", 5, Status::idle())},
      {R"({"id":"t1","cwd":"/work/a","recencyAt":"5","updatedAt":900,"status":{"type":"idle"}})",
       entry("t1", std::nullopt, "", 900, Status::idle())},
      {R"({"id":"t1","cwd":"/work/a","recencyAt":5.0,"updatedAt":-60,"status":{"type":"idle"}})",
       entry("t1", std::nullopt, "", -60, Status::idle())},
      {R"({"id":"t1","cwd":"/work/a","updatedAt":1.5,"status":{"type":"idle"}})",
       HistoryProjectionFailure::timestampMissing(kIndex)},
      {R"({"id":"t1","cwd":"/work/a","updatedAt":1.0,"status":{"type":"idle"}})",
       HistoryProjectionFailure::timestampMissing(kIndex)},
      {R"({"id":"t1","cwd":"/work/a","updatedAt":18446744073709551615,"status":{"type":"idle"}})",
       HistoryProjectionFailure::timestampMissing(kIndex)},
      {R"({"id":"t1","cwd":"/work/a"})", HistoryProjectionFailure::timestampMissing(kIndex)},
      {R"({"id":"t1","cwd":"/work/a","updatedAt":1})", HistoryProjectionFailure::statusMissing(kIndex)},
      {R"({"id":"t1","cwd":"/work/a","updatedAt":1,"status":{"type":"active","activeFlags":[1]}})",
       HistoryProjectionFailure::activeFlagInvalid(kIndex)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.record);
    expectResult(ConversationHistoryProjection::projectEntry(json(testCase.record), kIndex), testCase.expected);
  }
}

TEST(ConversationHistoryProjection, ProjectsAStatusOrNamesTheFirstFailedCheck) {
  struct Case {
    std::optional<std::string> value;  // absent: no value at all
    StatusResult expected;
  };
  const std::int64_t kIndex = 3;
  const Case cases[] = {
      {std::nullopt, HistoryProjectionFailure::statusMissing(kIndex)},
      {"null", HistoryProjectionFailure::statusMissing(kIndex)},
      {R"("idle")", HistoryProjectionFailure::statusMissing(kIndex)},
      {"{}", HistoryProjectionFailure::statusTypeMissing(kIndex)},
      {R"({"type":1})", HistoryProjectionFailure::statusTypeMissing(kIndex)},
      {R"({"type":"notLoaded"})", Status::notLoaded()},
      {R"({"type":"idle","activeFlags":7})", Status::idle()},
      {R"({"type":"systemError"})", Status::systemError()},
      {R"({"type":"Idle"})", Status::unknown("Idle")},
      {R"({"type":""})", Status::unknown("")},
      {R"({"type":"active"})", HistoryProjectionFailure::activeFlagsMissing(kIndex)},
      {R"({"type":"active","activeFlags":null})", HistoryProjectionFailure::activeFlagsMissing(kIndex)},
      {R"({"type":"active","activeFlags":{"0":"waitingOnApproval"}})",
       HistoryProjectionFailure::activeFlagsMissing(kIndex)},
      {R"({"type":"active","activeFlags":[]})", Status::active({})},
      {R"({"type":"active","activeFlags":["waitingOnApproval","reviewing","waitingOnApproval","waitingOnUserInput"]})",
       Status::active({Flag::waitingOnApproval(), Flag::unknown("reviewing"), Flag::waitingOnApproval(),
                       Flag::waitingOnUserInput()})},
      {R"({"type":"active","activeFlags":["waitingOnApproval",null]})",
       HistoryProjectionFailure::activeFlagInvalid(kIndex)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.value.value_or("<absent>"));
    const auto value = testCase.value.transform(json);
    expectResult(ConversationHistoryProjection::projectStatus(value ? &*value : nullptr, kIndex), testCase.expected);
  }
}

TEST(ConversationHistoryProjection, StatusesCompareFlagsInOrderAndUnknownTexts) {
  EXPECT_NE(Status::active({Flag::waitingOnApproval(), Flag::waitingOnUserInput()}),
            Status::active({Flag::waitingOnUserInput(), Flag::waitingOnApproval()}));
  EXPECT_NE(Status::active({Flag::unknown("a")}), Status::active({Flag::unknown("b")}));
  EXPECT_NE(Status::unknown("idle"), Status::idle());
  EXPECT_NE(HistoryProjectionFailure::statusMissing(0), HistoryProjectionFailure::statusMissing(1));
  EXPECT_NE(HistoryProjectionFailure::statusMissing(0), HistoryProjectionFailure::statusTypeMissing(0));
}

TEST(ConversationHistoryProjection, ProjectsAListingPage) {
  using PageResult = std::variant<ConversationHistoryProjection::Page, HistoryProjectionFailure>;
  struct Case {
    std::string result;
    PageResult expected;
  };
  const std::string valid = R"({"id":"t2","cwd":"/work/a","updatedAt":9,"status":{"type":"idle"}})";
  const std::string withoutWorkspace = R"({"id":"t1","updatedAt":9,"status":{"type":"idle"}})";
  const auto validEntry = entry("t2", std::nullopt, "", 9, Status::idle());
  const Case cases[] = {
      {"[]", HistoryProjectionFailure::responseObjectMissing()},
      {"null", HistoryProjectionFailure::responseObjectMissing()},
      {R"({"nextCursor":"c"})", HistoryProjectionFailure::dataMissing()},
      {R"({"data":{}})", HistoryProjectionFailure::dataMissing()},
      {R"({"data":[]})", ConversationHistoryProjection::Page{}},
      {R"({"data":[)" + withoutWorkspace + "," + valid + R"(],"nextCursor":"c2"})",
       ConversationHistoryProjection::Page{{validEntry}, "c2"}},
      {R"({"data":[)" + valid + R"(,7,)" + valid + R"(],"nextCursor":null})",
       ConversationHistoryProjection::Page{{validEntry, validEntry}, std::nullopt}},
      {R"({"data":[)" + withoutWorkspace + R"(],"nextCursor":""})", ConversationHistoryProjection::Page{{}, ""}},
      {R"({"data":[)" + valid + R"(],"nextCursor":12})", HistoryProjectionFailure::nextCursorInvalid()},
      {R"({"data":[],"nextCursor":false})", HistoryProjectionFailure::nextCursorInvalid()},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.result);
    expectResult(ConversationHistoryProjection::projectPage(json(testCase.result)), testCase.expected);
  }
}

}  // namespace
}  // namespace wayfern
