#include "app/conversation/git_changes/records/conversation_git_change_failure.hpp"
#include "app/conversation/git_changes/records/conversation_git_change_records.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::Json parsed(std::string_view text) { return foundation::readJson(text).value(); }

TEST(ConversationGitChangeRecords, MovePathNullDecodesAsAbsentAndIsLeftOutWhenEncoded) {
  auto change = foundation::decodeJSON<ConversationRuntimeFileChange>(
      parsed(R"({"path":"a.txt","kind":{"type":"update","move_path":null},"diff":"@@ -1 +1 @@\n","extra":1})"));
  ASSERT_TRUE(change.has_value());
  EXPECT_FALSE(change->kind.move_path.has_value());
  EXPECT_EQ(foundation::writeJson(toJSON(*change)).value(),
            R"({"diff":"@@ -1 +1 @@\n","kind":{"type":"update"},"path":"a.txt"})");
}

TEST(ConversationGitChangeRecords, ChangeMissingARequiredMemberFailsToDecode) {
  for (const char* text : {R"({"path":"a","kind":{"type":"add"}})", R"({"kind":{"type":"add"},"diff":""})",
                           R"({"path":"a","diff":""})", R"({"path":"a","kind":{},"diff":""})"}) {
    EXPECT_FALSE(foundation::decodeJSON<ConversationRuntimeFileChange>(parsed(text)).has_value()) << text;
  }
}

TEST(ConversationGitChangeRecords, SummaryWithoutCountsHasOnlyItsPath) {
  EXPECT_EQ(foundation::writeJson(toJSON(ConversationGitFileSummary{"/r/a.png", {}, {}})).value(), R"({"path":"/r/a.png"})");
  EXPECT_EQ(foundation::writeJson(toJSON(ConversationGitFileSummary{"/r/a", 2, 0})).value(),
            R"({"added":2,"path":"/r/a","removed":0})");
}

TEST(ConversationGitChangeRecords, AnswersHaveTheirThreeShapes) {
  const ConversationGitChangePresentation presentation{"T", "undo", {{"/r/a", 1, 1}}, "diff"};
  EXPECT_EQ(foundation::writeJson(conversationGitChangesReadyAnswer(presentation)).value(),
            R"({"status":"ready","value":{"diff":"diff","direction":"undo","files":[{"added":1,"path":"/r/a","removed":1}],"token":"T"}})");
  EXPECT_EQ(foundation::writeJson(conversationGitChangesUnavailableAnswer("noChanges")).value(),
            R"({"reason":"noChanges","status":"unavailable"})");
  EXPECT_EQ(foundation::writeJson(conversationGitChangesGroupsAnswer(foundation::JsonArray{})).value(),
            R"({"groups":[],"status":"groups"})");
  auto decoded = foundation::decodeJSON<ConversationGitChangePresentation>(toJSON(presentation));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, presentation);
}

TEST(ConversationGitChangeFailureCode, PageSeesCaseNamesExceptForTheInternalFailures) {
  using FailureKind = ConversationGitChangeFailureKind;
  const std::vector<std::pair<ConversationGitChangeError, std::string>> cases{
      {ConversationGitChangeFailure(FailureKind::patchConflict, "error: patch failed"), "patchConflict"},
      {ConversationGitChangeFailure(FailureKind::gitFailed, "fatal"), "unavailable"},
      {FailureKind::invalidRequest, "unavailable"},
      {FailureKind::invalidHistory, "unavailable"},
      {FailureKind::turnNotFound, "unavailable"},
      {FailureKind::activeTurn, "activeTurn"},
      {FailureKind::noChanges, "noChanges"},
      {FailureKind::notGitRepository, "notGitRepository"},
      {FailureKind::outsideRepository, "outsideRepository"},
      {FailureKind::unsupportedFile, "unsupportedFile"},
      {FailureKind::resourceLimit, "resourceLimit"},
      {FailureKind::filesChanged, "filesChanged"},
      {FailureKind::expiredPreparation, "expiredPreparation"},
      {FailureKind::operationInProgress, "operationInProgress"},
      {FailureKind::outcomeUnknown, "outcomeUnknown"},
      {ConversationGitChangeError::other("the runtime stopped"), "unavailable"},
  };
  for (const auto& [error, code] : cases) EXPECT_EQ(conversationGitChangeFailureCode(error), code) << error.describe();
}

}  // namespace
}  // namespace wayfern
