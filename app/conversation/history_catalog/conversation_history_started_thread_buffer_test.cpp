#include "app/conversation/history_catalog/conversation_history_started_thread_buffer.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

ConversationHistorySummary bufferedRow(std::string_view id, std::int64_t seconds,
                                       std::optional<std::string_view> application = std::nullopt) {
  return {ThreadID::initValidatingAppServerValue(id).value(),
          application ? ConversationHistoryTargetApplicationResolution::identified(
                            *ConversationHistoryApplicationIdentifier::init(*application))
                      : ConversationHistoryTargetApplicationResolution::unidentified(),
          std::nullopt,
          "",
          std::chrono::sys_seconds(std::chrono::seconds(seconds)),
          ConversationHistoryThreadStatus::idle()};
}

std::vector<std::string> bufferedIDs(const std::vector<ConversationHistorySummary>& rows) {
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row.id.rawValue());
  return ids;
}

TEST(ConversationHistoryStartedThreadBuffer, CompanionListTakesNewerThreadsOfItsApplication) {
  ConversationHistoryStartedThreadBuffer buffer;
  buffer.record(bufferedRow("new1", 1000, "app"));
  buffer.record(bufferedRow("new2", 1001, "app"));
  buffer.record(bufferedRow("other", 1002, "other.app"));
  buffer.record(bufferedRow("unidentified", 1003));
  std::vector<ConversationHistorySummary> loaded;
  for (int index = 0; index < 30; ++index) loaded.push_back(bufferedRow("t" + std::to_string(index), 100 - index, "app"));
  const auto merged = buffer.mergeApplicationPage(loaded, 30, *ConversationHistoryApplicationIdentifier::init("app"));
  ASSERT_EQ(merged.size(), 30u);
  EXPECT_EQ(bufferedIDs(merged)[0], "new2");
  EXPECT_EQ(bufferedIDs(merged)[1], "new1");
  EXPECT_EQ(bufferedIDs(merged).back(), "t27");
}

TEST(ConversationHistoryStartedThreadBuffer, LoadedThreadsLeaveTheBufferEvenWhenNothingIsTaken) {
  ConversationHistoryStartedThreadBuffer buffer;
  buffer.record(bufferedRow("a", 10));
  buffer.record(bufferedRow("b", 20));
  EXPECT_EQ(bufferedIDs(buffer.mergeAllApplicationsPage({bufferedRow("a", 5)}, std::nullopt, true, std::nullopt)),
            (std::vector<std::string>{"a"}));
  EXPECT_FALSE(buffer.summaries().contains(ThreadID::initValidatingAppServerValue("a").value()));
  EXPECT_EQ(bufferedIDs(buffer.mergeAllApplicationsPage({}, 6, false, std::nullopt)), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(buffer.mergeAllApplicationsPage({}, 6, false, "").empty());

  buffer.updateName("renamed", ThreadID::initValidatingAppServerValue("b").value());
  buffer.updateName("ignored", ThreadID::initValidatingAppServerValue("missing").value());
  EXPECT_EQ(buffer.summaries().size(), 1u);
  EXPECT_EQ(buffer.summaries().begin()->second.name, "renamed");
}

}  // namespace
}  // namespace wayfern
