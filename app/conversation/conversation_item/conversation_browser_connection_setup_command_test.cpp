// The page receives each failure of the browser setup runner under the code the runner names.
#include "app/conversation/conversation_item/conversation_browser_connection_setup_command.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(ConversationBrowserConnectionSetupCommand, EachRunnerFailureReachesThePageUnderItsOwnCode) {
  using PageFailure = BrowserConnectionSetupPageFailure;
  using SetupFailure = ConversationBrowserConnectionSetupFailure;
  const std::vector<std::pair<PageFailure, std::string>> cases{
      {PageFailure::threadRequired(), "threadRequired"},
      {PageFailure::invalidRequest(), "invalidBrowserConnectionSetupRequest"},
      {{AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()}, "runtimeUnavailable"},
      {PageFailure::setup(SetupFailure::Case::operationAlreadyInProgress), "browserSetupOperationAlreadyInProgress"},
      {PageFailure::setup(
           SetupFailure{SetupFailure::Case::integration, "nativeMessagingForeignManifestConflict", std::nullopt}),
       "nativeMessagingForeignManifestConflict"},
      {{AgentRuntimeBusFailure::serverRequestNotPending(VadedRequestID::integer(7))}, "serverRequestNotPending"},
  };
  for (const auto& [failure, code] : cases) {
    EXPECT_EQ(conversationWebItemFailure(failure).code(), code);
    EXPECT_EQ(failure.code(), code);
  }
}

}  // namespace
}  // namespace wayfern
