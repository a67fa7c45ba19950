#include "app/shared_values/resolved_permission_configuration.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Reviewer = AgentApprovalsReviewer;

AgentPermissionSandboxSelection profileSandbox(std::string name) {
  return AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{std::move(name)});
}

AgentPermissionSandboxSelection directSandbox() {
  return AgentPermissionSandboxSelection::direct(AgentDirectSandboxPolicy::readOnly(false));
}

using testing::json;

TEST(ResolvedPermissionConfiguration, ConsistencyRule) {
  const auto requestApproval = AgentModeSelection::requestApproval();
  const auto approveForMe = AgentModeSelection::approveForMe();
  const auto fullAccess = AgentModeSelection::fullAccess();
  const auto custom = AgentModeSelection::customConfiguration();
  const auto named = AgentModeSelection::namedPermissionProfile(AgentPermissionProfileID{"team"});
  const auto legacy = AgentModeSelection::legacyPermissionProfile(AgentPermissionProfileID{"team"});
  struct Case {
    ResolvedPermissionConfiguration configuration;
    bool consistent;
  };
  const Case cases[] = {
      {{requestApproval, profileSandbox(":workspace"), AgentApprovalPolicy::onRequest, Reviewer::user}, true},
      {{requestApproval, profileSandbox(":workspace"), AgentApprovalPolicy::onRequest, Reviewer::autoReview}, false},
      {{requestApproval, profileSandbox(":danger-full-access"), AgentApprovalPolicy::onRequest, Reviewer::user}, false},
      {{requestApproval, profileSandbox(":workspace"), AgentApprovalPolicy::untrusted, Reviewer::user}, false},
      {{requestApproval, profileSandbox(":workspace"), std::nullopt, Reviewer::user}, false},
      {{requestApproval, profileSandbox(":Workspace"), AgentApprovalPolicy::onRequest, Reviewer::user}, false},
      {{requestApproval, directSandbox(), AgentApprovalPolicy::onRequest, Reviewer::user}, false},
      {{approveForMe, profileSandbox(":workspace"), AgentApprovalPolicy::onRequest, Reviewer::autoReview}, true},
      {{approveForMe, profileSandbox(":workspace"), AgentApprovalPolicy::onRequest, Reviewer::user}, false},
      {{approveForMe, profileSandbox(":workspace"), AgentApprovalPolicy::onRequest, std::nullopt}, false},
      {{fullAccess, profileSandbox(":danger-full-access"), AgentApprovalPolicy::never, Reviewer::user}, true},
      {{fullAccess, profileSandbox(":danger-full-access"), AgentApprovalPolicy::onRequest, Reviewer::user}, false},
      {{fullAccess, profileSandbox(":workspace"), AgentApprovalPolicy::never, Reviewer::user}, false},
      {{fullAccess, profileSandbox(":danger-full-access"), AgentApprovalPolicy::never, Reviewer::autoReview}, false},
      {{custom, directSandbox(), AgentApprovalPolicy::untrusted, Reviewer::autoReview}, true},
      {{custom, directSandbox(), AgentApprovalPolicy::never, Reviewer::user}, true},
      {{custom, directSandbox(), AgentApprovalPolicy::onRequest, std::nullopt}, false},
      {{custom, directSandbox(), std::nullopt, Reviewer::user}, false},
      {{custom, profileSandbox(":workspace"), AgentApprovalPolicy::onRequest, Reviewer::user}, false},
      {{named, profileSandbox("team"), std::nullopt, std::nullopt}, true},
      {{named, profileSandbox("other"), std::nullopt, std::nullopt}, true},  // names are not compared
      {{named, profileSandbox(""), std::nullopt, std::nullopt}, true},       // nor validated
      {{named, profileSandbox("team"), AgentApprovalPolicy::onRequest, std::nullopt}, false},
      {{named, profileSandbox("team"), std::nullopt, Reviewer::user}, false},
      {{named, directSandbox(), std::nullopt, std::nullopt}, false},
      {{legacy, profileSandbox(":workspace"), std::nullopt, std::nullopt}, true},
      {{legacy, directSandbox(), std::nullopt, std::nullopt}, false},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(isConsistentPermissionConfiguration(cases[index].configuration), cases[index].consistent)
        << "row " << index << ": " << *foundation::writeJson(toJSON(cases[index].configuration));
  }
}

TEST(ResolvedPermissionConfiguration, AbsentApprovalFieldsAreLeftOutAndReadAsAbsent) {
  const ResolvedPermissionConfiguration named{AgentModeSelection::namedPermissionProfile(AgentPermissionProfileID{"p"}),
                                              profileSandbox("p"), std::nullopt, std::nullopt};
  const std::string namedText =
      R"({"sandbox":{"permissionProfile":{"_0":{"rawValue":"p"}}},)"
      R"("selection":{"kind":"namedPermissionProfile","permissionProfileID":"p"}})";
  EXPECT_EQ(*foundation::writeJson(toJSON(named)), namedText);
  EXPECT_EQ(foundation::decodeJSON<ResolvedPermissionConfiguration>(json(namedText)), named);
  EXPECT_EQ(foundation::decodeJSON<ResolvedPermissionConfiguration>(json(
                R"({"sandbox":{"permissionProfile":{"_0":{"rawValue":"p"}}},"approvalPolicy":null,)"
                R"("approvalsReviewer":null,"selection":{"kind":"namedPermissionProfile","permissionProfileID":"p"}})")),
            named);

  const ResolvedPermissionConfiguration approveForMe{AgentModeSelection::approveForMe(), profileSandbox(":workspace"),
                                                     AgentApprovalPolicy::onRequest, Reviewer::autoReview};
  EXPECT_EQ(*foundation::writeJson(toJSON(approveForMe)),
            R"({"approvalPolicy":"on-request","approvalsReviewer":"auto_review",)"
            R"("sandbox":{"permissionProfile":{"_0":{"rawValue":":workspace"}}},"selection":{"kind":"approveForMe"}})");
  EXPECT_EQ(foundation::decodeJSON<ResolvedPermissionConfiguration>(toJSON(approveForMe)), approveForMe);
}

TEST(ResolvedPermissionConfiguration, StoredReviewerUnderItsOlderNameIsRewritten) {
  const auto decoded = foundation::decodeJSON<ResolvedPermissionConfiguration>(
      json(R"({"approvalPolicy":"on-request","approvalsReviewer":"guardian_subagent",)"
            R"("sandbox":{"permissionProfile":{"_0":{"rawValue":":workspace"}}},"selection":{"kind":"approveForMe"}})"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->approvalsReviewer, Reviewer::autoReview);
  EXPECT_EQ(*toJSON(*decoded).find("approvalsReviewer"), foundation::Json("auto_review"));
}

TEST(ResolvedPermissionConfiguration, DecodingFailures) {
  const char* sandbox = R"("sandbox":{"permissionProfile":{"_0":{"rawValue":":workspace"}}})";
  const char* selection = R"("selection":{"kind":"requestApproval"})";
  struct Case {
    std::string text;
    std::vector<std::string> path;
  };
  const Case cases[] = {
      {std::string("{") + sandbox + R"(,"approvalPolicy":"sometimes",)" + selection + "}", {"approvalPolicy"}},
      {std::string("{") + sandbox + R"(,"approvalsReviewer":"admin",)" + selection + "}", {"approvalsReviewer"}},
      {std::string("{") + sandbox + R"(,"approvalPolicy":7,)" + selection + "}", {"approvalPolicy"}},
      {std::string("{") + sandbox + "}", {"selection"}},
      {std::string("{") + selection + "}", {"sandbox"}},
      {std::string("{") + selection + R"(,"sandbox":{}})", {"sandbox"}},
  };
  for (const auto& c : cases) {
    const auto decoded = foundation::decodeJSON<ResolvedPermissionConfiguration>(json(c.text));
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().codingPath, c.path) << c.text;
  }
}

}  // namespace
}  // namespace wayfern
