#include "app/shared_values/agent_permission_vocabulary.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

template <class E>
void expectRoundTrip(E value, const std::string& text) {
  EXPECT_EQ(rawValue(value), text);
  EXPECT_EQ(toJSON(value), foundation::Json(text));
  EXPECT_EQ(foundation::decodeJSON<E>(foundation::Json(text)), value) << text;
}

TEST(AgentPermissionVocabulary, EveryCaseReadsAndWritesTheRuntimeString) {
  expectRoundTrip(AgentSandboxMode::readOnly, "read-only");
  expectRoundTrip(AgentSandboxMode::workspaceWrite, "workspace-write");
  expectRoundTrip(AgentSandboxMode::dangerFullAccess, "danger-full-access");
  expectRoundTrip(AgentApprovalPolicy::untrusted, "untrusted");
  expectRoundTrip(AgentApprovalPolicy::onRequest, "on-request");
  expectRoundTrip(AgentApprovalPolicy::never, "never");
  expectRoundTrip(AgentApprovalsReviewer::user, "user");
  expectRoundTrip(AgentApprovalsReviewer::autoReview, "auto_review");
}

TEST(AgentPermissionVocabulary, BuildingFromTextIsExact) {
  EXPECT_EQ(agentSandboxModeFromRawValue("workspace-write"), AgentSandboxMode::workspaceWrite);
  EXPECT_EQ(agentApprovalPolicyFromRawValue("on-request"), AgentApprovalPolicy::onRequest);
  for (const char* text : {"", "readOnly", "Read-Only", "read-only ", "workspace_write"}) {
    EXPECT_EQ(agentSandboxModeFromRawValue(text), std::nullopt) << text;
  }
  for (const char* text : {"", "onRequest", "ON-REQUEST", "on_request", "always"}) {
    EXPECT_EQ(agentApprovalPolicyFromRawValue(text), std::nullopt) << text;
  }
}

TEST(AgentPermissionVocabulary, ReviewerAcceptsTheOlderNameButWritesTheCurrentOne) {
  EXPECT_EQ(agentApprovalsReviewerFromRawValue("guardian_subagent"), AgentApprovalsReviewer::autoReview);
  const auto decoded = foundation::decodeJSON<AgentApprovalsReviewer>(foundation::Json("guardian_subagent"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*foundation::writeJson(toJSON(*decoded)), R"("auto_review")");
  for (const char* text : {"", "User", "autoReview", "auto-review", "guardian"}) {
    EXPECT_EQ(agentApprovalsReviewerFromRawValue(text), std::nullopt) << text;
  }
}

TEST(AgentPermissionVocabulary, DecodingFailsOnUnknownTextsAndOtherKinds) {
  struct Case {
    foundation::Json json;
    foundation::DecodingFailure::Kind kind;
  };
  const Case cases[] = {
      {foundation::Json("full-access"), foundation::DecodingFailure::Kind::dataCorrupted},
      {foundation::Json(3), foundation::DecodingFailure::Kind::typeMismatch},
      {foundation::Json(), foundation::DecodingFailure::Kind::typeMismatch},
  };
  for (const auto& c : cases) {
    const auto mode = foundation::decodeJSON<AgentSandboxMode>(c.json);
    ASSERT_FALSE(mode);
    EXPECT_EQ(mode.error().kind, c.kind);
    const auto policy = foundation::decodeJSON<AgentApprovalPolicy>(c.json);
    ASSERT_FALSE(policy);
    EXPECT_EQ(policy.error().kind, c.kind);
    const auto reviewer = foundation::decodeJSON<AgentApprovalsReviewer>(c.json);
    ASSERT_FALSE(reviewer);
    EXPECT_EQ(reviewer.error().kind, c.kind);
  }
}

}  // namespace
}  // namespace wayfern
