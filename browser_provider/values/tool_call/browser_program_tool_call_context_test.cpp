#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace browser_provider {
namespace {

using Failure = BrowserProgramToolCallContextValidationFailure;
using Field = BrowserProgramToolCallContextField;

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += piece;
  return text;
}

BrowserProgramToolCallIdentity validIdentity() {
  return {"thread-1", "turn-1", "call-1", 7, "thread-1", "thread-1"};
}

struct IdentifierCase {
  const char* name;
  std::string text;
  Field field;
  std::size_t maximum;
  std::optional<Failure> failure;
};

TEST(BrowserProgramToolCallContextTest, IdentifierRuleJudgesEmptinessThenBytesThenCharacters) {
  const IdentifierCase cases[] = {
      {"exactly 256 bytes", repeated("a", 256), Field::threadID, 256, std::nullopt},
      {"257 bytes", repeated("a", 257), Field::threadID, 256, Failure::identifierByteLimitExceeded(Field::threadID, 256, 257)},
      {"86 three-byte characters", repeated("\xE2\x82\xAC", 86), Field::turnID, 256,
       Failure::identifierByteLimitExceeded(Field::turnID, 256, 258)},
      {"call identifier of 512 bytes", repeated("c", 512), Field::callID, 512, std::nullopt},
      {"call identifier of 513 bytes", repeated("c", 513), Field::callID, 512,
       Failure::identifierByteLimitExceeded(Field::callID, 512, 513)},
      {"empty", "", Field::turnID, 256, Failure::identifierEmpty(Field::turnID)},
      {"tab", "a\tb", Field::threadID, 256, Failure::identifierContainsControlCharacter(Field::threadID)},
      {"line feed", "a\nb", Field::callID, 512, Failure::identifierContainsControlCharacter(Field::callID)},
      {"zero-width space (format)", "a\xE2\x80\x8B" "b", Field::turnID, 256,
       Failure::identifierContainsControlCharacter(Field::turnID)},
      {"accented letters", "caf\xC3\xA9-\xC3\xBC", Field::threadID, 256, std::nullopt},
      {"surrounding blanks kept", " a ", Field::threadID, 256, std::nullopt},
      {"over the limit with a control character reports the limit", repeated("a", 256) + "\t", Field::threadID, 256,
       Failure::identifierByteLimitExceeded(Field::threadID, 256, 257)},
  };
  for (const IdentifierCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto result = BrowserProgramToolCallContext::validateIdentifier(testCase.text, testCase.field, testCase.maximum);
    if (testCase.failure) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *testCase.failure);
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
}

struct BuildCase {
  const char* name;
  void (*change)(BrowserProgramToolCallIdentity&);
  Failure failure;
};

TEST(BrowserProgramToolCallContextTest, BuildingTakesTheRulesInOrderAndStopsAtTheFirstFailure) {
  const BuildCase cases[] = {
      {"empty turn", [](BrowserProgramToolCallIdentity& identity) { identity.turnID.clear(); },
       Failure::identifierEmpty(Field::turnID)},
      {"thread and turn invalid: the thread is named",
       [](BrowserProgramToolCallIdentity& identity) {
         identity.threadID = "a\tb";
         identity.metadataThreadID = identity.metadataSessionID = identity.threadID;
         identity.turnID.clear();
       },
       Failure::identifierContainsControlCharacter(Field::threadID)},
      {"call over 512 bytes", [](BrowserProgramToolCallIdentity& identity) { identity.callID = repeated("x", 513); },
       Failure::identifierByteLimitExceeded(Field::callID, 512, 513)},
      {"metadata thread differs in letter case",
       [](BrowserProgramToolCallIdentity& identity) { identity.metadataThreadID = "Thread-1"; },
       Failure::threadIdentityMismatch()},
      {"metadata session differs", [](BrowserProgramToolCallIdentity& identity) { identity.metadataSessionID = "other"; },
       Failure::threadIdentityMismatch()},
      {"identity mismatch comes after the identifiers",
       [](BrowserProgramToolCallIdentity& identity) {
         identity.metadataSessionID = "other";
         identity.callID.clear();
       },
       Failure::identifierEmpty(Field::callID)},
  };
  for (const BuildCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    BrowserProgramToolCallIdentity identity = validIdentity();
    testCase.change(identity);
    const auto context = BrowserProgramToolCallContext::make(identity);
    ASSERT_FALSE(context.has_value());
    EXPECT_EQ(context.error(), testCase.failure);
  }
}

TEST(BrowserProgramToolCallContextTest, ContextCarriesTheIdentifiersAndTheThreadsSession) {
  const auto context = BrowserProgramToolCallContext::make(validIdentity());
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->threadID, "thread-1");
  EXPECT_EQ(context->turnID, "turn-1");
  EXPECT_EQ(context->callID, "call-1");
  EXPECT_EQ(context->progressToken, 7u);
  EXPECT_EQ(context->browserSessionID, makeBrowserSessionID("thread-1"));

  BrowserProgramToolCallIdentity laterCall = validIdentity();
  laterCall.turnID = "turn-2";
  laterCall.callID = "call-2";
  const auto later = BrowserProgramToolCallContext::make(laterCall);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->browserSessionID, context->browserSessionID);
  EXPECT_NE(*later, *context);
}

TEST(BrowserProgramToolCallContextTest, SessionIdentifierIsThePrefixAndTwelveDigestBytes) {
  const BrowserSessionID session = makeBrowserSessionID("abc");
  EXPECT_EQ(session.rawValue(), "corvane_talvo_ba7816bf8f01cfea414140de");
  EXPECT_EQ(session.rawValue().size(), 38u);
  EXPECT_NE(makeBrowserSessionID("abd"), session);
}

TEST(BrowserProgramToolCallContextTest, FieldTextsAreTheCaseNames) {
  EXPECT_EQ(foundation::caseName(Field::threadID), "threadID");
  EXPECT_EQ(foundation::caseName(Field::callID), "callID");
  EXPECT_EQ(foundation::caseFromName<Field>("turnID"), Field::turnID);
  EXPECT_EQ(foundation::caseFromName<Field>("turnId"), std::nullopt);
  EXPECT_EQ(foundation::caseFromName<Field>("TurnID"), std::nullopt);
}

}  // namespace
}  // namespace browser_provider
