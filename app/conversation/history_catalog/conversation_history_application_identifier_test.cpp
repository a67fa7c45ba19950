#include "app/conversation/history_catalog/conversation_history_application_identifier.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

using Failure = ConversationHistoryApplicationIdentifierFailure;

TEST(ConversationHistoryApplicationIdentifier, AcceptsOnlyTheSafeCharacterSet) {
  struct Case {
    std::string text;
    std::optional<Failure> failure;
  };
  const Case cases[] = {
      {"", Failure::empty},
      {".", Failure::invalidCharacter},
      {"..", Failure::invalidCharacter},
      {"...", std::nullopt},
      {"-", std::nullopt},
      {"Com.Example-App2.Editor", std::nullopt},
      {"com.example_app", Failure::invalidCharacter},
      {"com.example app", Failure::invalidCharacter},
      {"com/example", Failure::invalidCharacter},
      {"../escape", Failure::invalidCharacter},
      {"com.exampl\xC3\xA9", Failure::invalidCharacter},
      {std::string("com\0x", 5), Failure::invalidCharacter},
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
