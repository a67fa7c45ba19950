#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

using HistoryApplicationIdentifierFailure = ConversationHistoryApplicationIdentifierFailure;

TEST(ConversationHistoryApplicationIdentifier, AcceptsOnlyTheSafeCharacterSet) {
  struct Case {
    std::string text;
    std::optional<HistoryApplicationIdentifierFailure> failure;
  };
  const Case cases[] = {
      {"", HistoryApplicationIdentifierFailure::empty},
      {".", HistoryApplicationIdentifierFailure::invalidCharacter},
      {"..", HistoryApplicationIdentifierFailure::invalidCharacter},
      {"...", std::nullopt},
      {"-", std::nullopt},
      {"Com.Example-App2.Editor", std::nullopt},
      {"com.example_app", HistoryApplicationIdentifierFailure::invalidCharacter},
      {"com.example app", HistoryApplicationIdentifierFailure::invalidCharacter},
      {"com/example", HistoryApplicationIdentifierFailure::invalidCharacter},
      {"../escape", HistoryApplicationIdentifierFailure::invalidCharacter},
      {"com.exampl\xC3\xA9", HistoryApplicationIdentifierFailure::invalidCharacter},
      {std::string("com\0x", 5), HistoryApplicationIdentifierFailure::invalidCharacter},
      {std::string(500, 'a'), std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    const auto identifier = ConversationHistoryApplicationIdentifier::init(testCase.text);
    if (testCase.failure) {
      ASSERT_FALSE(identifier.has_value());
      EXPECT_EQ(identifier.error(), *testCase.failure);
    } else {
      ASSERT_TRUE(identifier.has_value());
      EXPECT_EQ(identifier->rawValue(), testCase.text);
    }
  }
}

TEST(ConversationHistoryApplicationIdentifier, ComparesTheExactText) {
  const auto lower = ConversationHistoryApplicationIdentifier::init("com.example.app").value();
  const auto upper = ConversationHistoryApplicationIdentifier::init("com.Example.app").value();
  EXPECT_NE(lower, upper);
  EXPECT_EQ(lower, ConversationHistoryApplicationIdentifier::init("com.example.app").value());
}

}  // namespace
}  // namespace wayfern
