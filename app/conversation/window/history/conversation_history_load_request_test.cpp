#include "app/conversation/window/history/conversation_history_load_request.hpp"

#include <gtest/gtest.h>

#include "app/conversation/history_list/home_thread_display_title.hpp"

namespace wayfern {
namespace {

TEST(ConversationHistoryLoadRequestTest, TermsCompareCanonicallyWithoutTrimmingOrCaseFoldingAndStatesWithPayloads) {
  const auto ready = AgentRuntimeLaunchState::notStarted();
  const auto request = [&](std::string term, AgentRuntimeLaunchState state) {
    return ConversationHistoryLoadRequest{std::move(term), std::move(state)};
  };
  EXPECT_EQ(request("caf\u00e9", ready), request("cafe\u0301", ready));  // composed and decomposed
  EXPECT_NE(request("abc", ready), request("abc ", ready));
  EXPECT_NE(request("abc", ready), request("ABC", ready));
  EXPECT_NE(request("abc", ready), request("abc", AgentRuntimeLaunchState::starting()));
  EXPECT_NE(request("", AgentRuntimeLaunchState::failed(VadedAppServerFailure::notRunning())),
            request("", AgentRuntimeLaunchState::failed(VadedAppServerFailure::existingEngineUsingHome())));
}

ConversationHistorySummary titledSummary(std::optional<std::string> name, std::string preview) {
  return {ThreadID::initValidatingAppServerValue("t").value(), ConversationHistoryTargetApplicationResolution::unidentified(), std::move(name),
          std::move(preview), {}, ConversationHistoryThreadStatus::idle()};
}

TEST(ConversationHistoryDisplayTitleTest, NameThenFirstNonEmptyPreviewLineThenUntitled) {
  EXPECT_EQ(displayTitle(titledSummary("Plan", "first")), "Plan");
  EXPECT_EQ(displayTitle(titledSummary("", "\n  \n second line \nthird")), " second line ");
  EXPECT_EQ(displayTitle(titledSummary(std::nullopt, "only")), "only");
  EXPECT_EQ(displayTitle(titledSummary(std::nullopt, " \n\t")), "Untitled conversation");
}

}  // namespace
}  // namespace wayfern
