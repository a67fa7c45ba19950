#include "browser_provider/service/session_group_calls/session_group_storage_call.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/session_group_calls/testing/scripted_extension.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {
namespace session_group_storage_call_tests {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::onTheConnection;
using Failure = BrowserProgramFailure;

// The record of instance-1, connection-1 and the browser session of thread "thread-1".
constexpr std::string_view kThreadOneRecord = "894969ea9d8d8cfbd0ab559407222d6053533b5b7ed34ffebef683232f588e4a.json";

std::unique_ptr<BrowserProgramInvocationContext> invocationOfThread(const std::string& thread) {
  return std::make_unique<BrowserProgramInvocationContext>(
      "0b7e4f5e-8a59-4c61-9d7e-2f1c9a3b5d60",
      BrowserProgramToolCallContext::make({thread, "turn-1", "call-1", 1, thread, thread}).value());
}

// A storage on a private directory of the test's, with the connection it is reached through.
struct StorageRoad {
  foundation::testing::TemporaryDirectory temporary;
  fs::path directory = temporary.path() / "groups";
  testing::ScriptedExtension extension;
  std::unique_ptr<SessionGroupStorageCall> call;
  std::unique_ptr<BrowserProgramInvocationContext> threadOne = invocationOfThread("thread-1");

  explicit StorageRoad(bool configured = true) {
    fs::create_directory(directory);
    fs::permissions(directory, fs::perms::owner_all);
    std::map<std::string, std::string, std::less<>> variables{
        {"CORVANE_TALVO_BROWSER_SESSION_GROUP_DIRECTORY", directory.string()}};
    if (configured) variables.emplace("CORVANE_TALVO_BROWSER_SESSION_GROUP_STORAGE", "1");
    call = std::make_unique<SessionGroupStorageCall>(
        SessionGroupStorageCall::storageFromEnvironment(platform::Environment::of(variables)));
  }
  std::expected<BrowserProgramJSONValue, Failure> run(JsonObject fields, BrowserProgramInvocationContext* invocation) {
    return extension.run(*call, "browser.sessionGroupStorage", onTheConnection(std::move(fields)), invocation);
  }
  std::expected<BrowserProgramJSONValue, Failure> load(BrowserProgramInvocationContext* invocation) {
    return run({{"operation", "load"}}, invocation);
  }
  std::expected<BrowserProgramJSONValue, Failure> save(Json expected, Json record,
                                                       BrowserProgramInvocationContext* invocation) {
    return run({{"operation", "save"}, {"expectedRevision", std::move(expected)}, {"record", std::move(record)}},
               invocation);
  }
};

std::string revisionOf(const std::expected<BrowserProgramJSONValue, Failure>& answer) {
  const std::string* revision = answer ? answer->findString("revision") : nullptr;
  return revision != nullptr ? *revision : std::string();
}

Json failedAt(std::string_view stage, std::string_view code) {
  return JsonObject{
      {"status", "failed"},
      {"persistence", JsonObject{{"reason", "session-group-storage-failed"}, {"stage", stage}, {"errorCode", code}}},
      {"decisionRequired", true}};
}

TEST(SessionGroupStorageCall, ArgumentsAreRefusedBeforeTheConnectionOrTheDiskIsAsked) {
  StorageRoad road;
  const auto operationInvalid = Failure::workerProtocolViolation("sessionGroupStorage operation invalid");
  const auto fieldsInvalid = Failure::workerProtocolViolation("sessionGroupStorage fields invalid");
  const auto targetInvalid = Failure::workerProtocolViolation("browser connection target arguments invalid");
  const std::pair<Json, Failure> cases[] = {
      {Json(JsonArray{}), operationInvalid},
      {Json(JsonObject{}), operationInvalid},
      {onTheConnection(), operationInvalid},
      {onTheConnection({{"operation", "delete"}}), operationInvalid},
      {onTheConnection({{"operation", 1}}), operationInvalid},
      {onTheConnection({{"operation", "load"}, {"record", JsonObject{}}}), fieldsInvalid},
      {onTheConnection({{"operation", "save"}, {"record", JsonObject{}}}), fieldsInvalid},
      {onTheConnection({{"operation", "save"}, {"expectedRevision", nullptr}}), fieldsInvalid},
      {onTheConnection({{"operation", "save"}, {"expectedRevision", ""}, {"record", nullptr}}), fieldsInvalid},
      {onTheConnection({{"operation", "save"}, {"expectedRevision", 3}, {"record", nullptr}}), fieldsInvalid},
      {onTheConnection({{"operation", "load"}, {"tabId", 3}}), targetInvalid},
      {JsonObject{{"operation", "load"}, {"browserInstanceId", "instance-1"}}, targetInvalid},
      {JsonObject{{"operation", "load"}, {"browserInstanceId", "instance-1"}, {"connectionId", ""}}, targetInvalid},
  };
  for (const auto& [arguments, failure] : cases) {
    SCOPED_TRACE(foundation::writeJson(arguments).value_or(""));
    const auto answer = road.extension.run(*road.call, "browser.sessionGroupStorage", arguments, road.threadOne.get());
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), failure);
  }
  EXPECT_TRUE(road.extension.connections().asked.empty());
  EXPECT_TRUE(fs::is_empty(road.directory));
}

TEST(SessionGroupStorageCall, RecordsAreKeptPerConnectionAndBrowserSessionWithRevisionsGuardingSaves) {
  StorageRoad road;
  EXPECT_EQ(road.load(road.threadOne.get()),
            Json(JsonObject{
                {"record", nullptr}, {"revision", nullptr}, {"status", "succeeded"}, {"decisionRequired", false}}));

  const Json record =
      JsonObject{{"groups", JsonArray{JsonObject{{"title", "Research/2026"}, {"tabIds", JsonArray{11}}}}}};
  const auto saved = road.save(nullptr, record, road.threadOne.get());
  const std::string revision = revisionOf(saved);
  ASSERT_EQ(revision.size(), 36U) << (saved ? foundation::writeJson(*saved).value_or("") : saved.error().code());
  EXPECT_EQ(*saved,
            Json(JsonObject{
                {"record", record}, {"revision", revision}, {"status", "succeeded"}, {"decisionRequired", false}}));
  // The file of this connection and thread's session, byte for byte.
  EXPECT_EQ(foundation::testing::readTestFile(road.directory / kThreadOneRecord),
            R"({"record":{"groups":[{"tabIds":[11],"title":"Research/2026"}]},"revision":")" + revision +
                R"(","version":1})");

  // A second first save is a conflict the program must decide on, not a failed call.
  EXPECT_EQ(road.save(nullptr, JsonObject{}, road.threadOne.get()), failedAt("revision-compare", "CONFLICT"));
  const auto replaced = road.save(revision, JsonArray{1, 2}, road.threadOne.get());
  ASSERT_FALSE(revisionOf(replaced).empty());
  EXPECT_NE(revisionOf(replaced), revision);
  EXPECT_EQ(*road.load(road.threadOne.get())->find("record"), Json(JsonArray{1, 2}));

  // Another thread on the same connection has a record of its own.
  const auto threadTwo = invocationOfThread("thread-2");
  EXPECT_EQ(*road.load(threadTwo.get())->find("revision"), Json(nullptr));
  ASSERT_FALSE(revisionOf(road.save(nullptr, "second", threadTwo.get())).empty());
  EXPECT_EQ(*road.load(road.threadOne.get())->find("record"), Json(JsonArray{1, 2}));
  EXPECT_EQ(*road.load(threadTwo.get())->find("record"), Json("second"));
}

TEST(SessionGroupStorageCall, StorageFailuresAreAnswersAndConnectionFailuresAreNot) {
  StorageRoad off(false);
  EXPECT_EQ(off.load(off.threadOne.get()), failedAt("configuration", "NOT_CONFIGURED"));
  EXPECT_EQ(off.save(nullptr, nullptr, off.threadOne.get()), failedAt("configuration", "NOT_CONFIGURED"));

  StorageRoad road;
  fs::permissions(road.directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(road.load(road.threadOne.get()), failedAt("directory-validate", "IDENTITY_INVALID"));

  road.extension.connections().refusal = Failure::bridgeDisconnected();
  EXPECT_EQ(road.load(road.threadOne.get()), std::unexpected(Failure::bridgeDisconnected()));
}

}  // namespace session_group_storage_call_tests
}  // namespace
}  // namespace browser_provider
