#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/testing/repeated_text.hpp"

namespace browser_provider {
namespace {

using ContextFailure = BrowserProgramToolCallContextValidationFailure;
using ContextField = BrowserProgramToolCallContextField;

BrowserProgramToolCallIdentity validIdentity() {
  return {"thread-1", "turn-1", "call-1", 7, "thread-1", "thread-1"};
}

struct IdentifierCase {
  const char* name;
  std::string text;
  ContextField field;
  std::size_t maximum;
  std::optional<ContextFailure> failure;
};

TEST(BrowserProgramToolCallContextTest, IdentifierRuleJudgesEmptinessThenBytesThenCharacters) {
  const IdentifierCase cases[] = {
      {"exactly 256 bytes", foundation::testing::repeatedPiece("a", 256), ContextField::threadID, 256, std::nullopt},
      {"257 bytes", foundation::testing::repeatedPiece("a", 257), ContextField::threadID, 256, ContextFailure::identifierByteLimitExceeded(ContextField::threadID, 256, 257)},
      {"86 three-byte characters", foundation::testing::repeatedPiece("\xE2\x82\xAC", 86), ContextField::turnID, 256,
       ContextFailure::identifierByteLimitExceeded(ContextField::turnID, 256, 258)},
      {"call identifier of 512 bytes", foundation::testing::repeatedPiece("c", 512), ContextField::callID, 512, std::nullopt},
      {"call identifier of 513 bytes", foundation::testing::repeatedPiece("c", 513), ContextField::callID, 512,
       ContextFailure::identifierByteLimitExceeded(ContextField::callID, 512, 513)},
      {"empty", "", ContextField::turnID, 256, ContextFailure::identifierEmpty(ContextField::turnID)},
      {"tab", "a\tb", ContextField::threadID, 256, ContextFailure::identifierContainsControlCharacter(ContextField::threadID)},
      {"line feed", "a\nb", ContextField::callID, 512, ContextFailure::identifierContainsControlCharacter(ContextField::callID)},
      {"zero-width space (format)", "a\xE2\x80\x8B" "b", ContextField::turnID, 256,
       ContextFailure::identifierContainsControlCharacter(ContextField::turnID)},
      {"accented letters", "caf\xC3\xA9-\xC3\xBC", ContextField::threadID, 256, std::nullopt},
      {"surrounding blanks kept", " a ", ContextField::threadID, 256, std::nullopt},
      {"over the limit with a control character reports the limit", foundation::testing::repeatedPiece("a", 256) + "\t", ContextField::threadID, 256,
       ContextFailure::identifierByteLimitExceeded(ContextField::threadID, 256, 257)},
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
  ContextFailure failure;
};

TEST(BrowserProgramToolCallContextTest, BuildingTakesTheRulesInOrderAndStopsAtTheFirstFailure) {
  const BuildCase cases[] = {
      {"empty turn", [](BrowserProgramToolCallIdentity& identity) { identity.turnID.clear(); },
       ContextFailure::identifierEmpty(ContextField::turnID)},
      {"thread and turn invalid: the thread is named",
       [](BrowserProgramToolCallIdentity& identity) {
         identity.threadID = "a\tb";
         identity.metadataThreadID = identity.metadataSessionID = identity.threadID;
         identity.turnID.clear();
       },
       ContextFailure::identifierContainsControlCharacter(ContextField::threadID)},
      {"call over 512 bytes", [](BrowserProgramToolCallIdentity& identity) { identity.callID = foundation::testing::repeatedPiece("x", 513); },
       ContextFailure::identifierByteLimitExceeded(ContextField::callID, 512, 513)},
      {"metadata thread differs in letter case",
       [](BrowserProgramToolCallIdentity& identity) { identity.metadataThreadID = "Thread-1"; },
       ContextFailure::threadIdentityMismatch()},
      {"metadata session differs", [](BrowserProgramToolCallIdentity& identity) { identity.metadataSessionID = "other"; },
       ContextFailure::threadIdentityMismatch()},
      {"identity mismatch comes after the identifiers",
       [](BrowserProgramToolCallIdentity& identity) {
         identity.metadataSessionID = "other";
         identity.callID.clear();
       },
       ContextFailure::identifierEmpty(ContextField::callID)},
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
  EXPECT_EQ(foundation::caseName(ContextField::threadID), "threadID");
  EXPECT_EQ(foundation::caseName(ContextField::callID), "callID");
  EXPECT_EQ(foundation::caseFromName<ContextField>("turnID"), ContextField::turnID);
  EXPECT_EQ(foundation::caseFromName<ContextField>("turnId"), std::nullopt);
  EXPECT_EQ(foundation::caseFromName<ContextField>("TurnID"), std::nullopt);
}

}  // namespace
}  // namespace browser_provider
