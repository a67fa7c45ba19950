// The evidence a conversation's failure report hands to its draft.
#include "app/conversation/commands/feedback/conversation_bug_reports.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(ConversationFailureEvidenceTest, NamesTheThreadAndAddsTheSignInEvidenceOnlyToASignInFailure) {
  const struct {
    std::optional<std::string> thread;
    std::string stage;
    std::optional<std::string> signIn;
    std::string evidence;
  } cases[] = {
      {"thread-1", "login.corvane", "trace", "Runtime thread ID: thread-1\npage\nNative login evidence:\ntrace"},
      {"thread-1", "login.corvane", std::nullopt, "Runtime thread ID: thread-1\npage"},
      {"thread-1", "turn.failed", "trace", "Runtime thread ID: thread-1\npage"},
      {"thread-1", "login.corvane.retry", "trace", "Runtime thread ID: thread-1\npage"},
      {std::nullopt, "turn.failed", std::nullopt, "Runtime thread ID: not collected\npage"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(conversationFailureEvidence(each.thread, each.stage, "page", each.signIn), each.evidence) << each.stage;
  }
}

}  // namespace
}  // namespace wayfern
