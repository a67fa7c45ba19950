#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::JsonObject permissionObject(std::string_view text) {
  auto json = foundation::readJson(text);
  if (!json || !json->ifObject()) throw std::runtime_error("test JSON is no object");
  return *json->ifObject();
}

std::string jsonText(const foundation::Json& json) { return foundation::writeJson(json).value(); }

struct DecodeCase {
  const char* name;
  const char* object;
  bool accepted;
};

class PermissionConfigurationDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PermissionConfigurationDecoding, AcceptsOnlyTheAllowedShapes) {
  const auto& example = GetParam();
  EXPECT_EQ(decodePermissionConfiguration(permissionObject(example.object)).has_value(), example.accepted)
      << example.object;
}

constexpr const char* kWorkspaceWrite =
    R"("sandboxMode":"workspace-write","sandboxPolicy":{"type":"workspaceWrite","writableRoots":[],)"
    R"("networkAccess":false,"excludeTmpdirEnvVar":false,"excludeSlashTmp":true})";

INSTANTIATE_TEST_SUITE_P(
    Table, PermissionConfigurationDecoding,
    ::testing::Values(
        DecodeCase{"requestApproval",
                   R"({"agentMode":"requestApproval","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"user"})",
                   true},
        DecodeCase{"requestApprovalWithAutoReview",
                   R"({"agentMode":"requestApproval","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"auto_review"})",
                   false},
        DecodeCase{"approveForMe",
                   R"({"agentMode":"approveForMe","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"auto_review"})",
                   true},
        DecodeCase{"approveForMeWithOlderReviewerName",
                   R"({"agentMode":"approveForMe","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"guardian_subagent"})",
                   true},
        DecodeCase{"fullAccessOnRequest",
                   R"({"agentMode":"fullAccess","permissions":":danger-full-access","approvalPolicy":"on-request","approvalsReviewer":"user"})",
                   false},
        DecodeCase{"fullAccess",
                   R"({"agentMode":"fullAccess","permissions":":danger-full-access","approvalPolicy":"never","approvalsReviewer":"user"})",
                   true},
        DecodeCase{"customModeAndPolicyTypeDiffer",
                   R"({"agentMode":"customConfiguration","sandboxMode":"workspace-write","sandboxPolicy":{"type":"readOnly","networkAccess":true},"approvalPolicy":"never","approvalsReviewer":"user"})",
                   false},
        DecodeCase{"customRootsHoldANumber",
                   R"({"agentMode":"customConfiguration","sandboxMode":"workspace-write","sandboxPolicy":{"type":"workspaceWrite","writableRoots":[1],"networkAccess":false,"excludeTmpdirEnvVar":false,"excludeSlashTmp":false},"approvalPolicy":"never","approvalsReviewer":"user"})",
                   false},
        DecodeCase{"customEmptyRoots",
                   R"({"agentMode":"customConfiguration","sandboxMode":"workspace-write","sandboxPolicy":{"type":"workspaceWrite","writableRoots":[],"networkAccess":false,"excludeTmpdirEnvVar":false,"excludeSlashTmp":true},"approvalPolicy":"untrusted","approvalsReviewer":"user"})",
                   true},
        DecodeCase{"customWithoutReviewer",
                   R"({"agentMode":"customConfiguration","sandboxMode":"danger-full-access","sandboxPolicy":{"type":"dangerFullAccess"},"approvalPolicy":"never"})",
                   false},
        DecodeCase{"customWithUnknownPolicyText",
                   R"({"agentMode":"customConfiguration","sandboxMode":"read-only","sandboxPolicy":{"type":"readOnly","networkAccess":false},"approvalPolicy":"sometimes","approvalsReviewer":"user"})",
                   false},
        DecodeCase{"namedProfile", R"({"agentMode":"profile:team","permissions":"team"})", true},
        DecodeCase{"namedProfileNamesAnotherProfile", R"({"agentMode":"profile:team","permissions":"other"})", false},
        DecodeCase{"namedProfileIsBuiltIn", R"({"agentMode":"profile::workspace","permissions":":workspace"})", false},
        DecodeCase{"namedProfileWithApprovalPolicy",
                   R"({"agentMode":"profile:team","permissions":"team","approvalPolicy":"never"})", false},
        DecodeCase{"namedProfileWithUnknownApprovalPolicy",
                   R"({"agentMode":"profile:team","permissions":"team","approvalPolicy":"whenever"})", true},
        DecodeCase{"profileTogetherWithSandboxMode",
                   R"({"agentMode":"requestApproval","permissions":":workspace","sandboxMode":"read-only","approvalPolicy":"on-request","approvalsReviewer":"user"})",
                   false},
        DecodeCase{"profileWithNullPolicy",
                   R"({"agentMode":"requestApproval","permissions":":workspace","sandboxPolicy":null,"approvalPolicy":"on-request","approvalsReviewer":"user"})",
                   true},
        DecodeCase{"unknownMode", R"({"agentMode":"auto","permissions":":workspace"})", false},
        DecodeCase{"modeOfWrongType", R"({"agentMode":1,"permissions":":workspace"})", false},
        DecodeCase{"directModeIsProfile",
                   R"({"agentMode":"requestApproval","sandboxMode":"read-only","sandboxPolicy":{"type":"readOnly","networkAccess":false},"approvalPolicy":"on-request","approvalsReviewer":"user"})",
                   false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PermissionConfigurationEncoding, OlderReviewerNameIsWrittenBackInItsCurrentForm) {
  auto configuration = decodePermissionConfiguration(permissionObject(
      R"({"agentMode":"approveForMe","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"guardian_subagent"})"));
  ASSERT_TRUE(configuration);
  EXPECT_EQ(jsonText(threadLevelPermissionParams("/w", *configuration)),
            R"({"approvalPolicy":"on-request","approvalsReviewer":"auto_review","cwd":"/w","permissions":":workspace","runtimeWorkspaceRoots":["/w"]})");
}

TEST(PermissionConfigurationEncoding, DirectPolicyGivesItsModeToResumeAndItsDetailsToSettingsUpdates) {
  auto configuration = decodePermissionConfiguration(permissionObject(
      std::string(R"({"agentMode":"customConfiguration",)") + kWorkspaceWrite +
      R"(,"approvalPolicy":"never","approvalsReviewer":"user"})"));
  ASSERT_TRUE(configuration);
  EXPECT_EQ(jsonText(threadLevelPermissionParams("/w", *configuration)),
            R"({"approvalPolicy":"never","approvalsReviewer":"user","cwd":"/w","runtimeWorkspaceRoots":["/w"],"sandbox":"workspace-write"})");
  EXPECT_EQ(jsonText(turnLevelPermissionParams("/w", *configuration)),
            R"({"approvalPolicy":"never","approvalsReviewer":"user","cwd":"/w","sandboxPolicy":{"excludeSlashTmp":true,"excludeTmpdirEnvVar":false,"networkAccess":false,"type":"workspaceWrite","writableRoots":[]}})");
}

TEST(PermissionConfigurationEncoding, SandboxPoliciesRoundTripWithRootsInOrder) {
  const std::vector<AgentDirectSandboxPolicy> policies{
      AgentDirectSandboxPolicy::readOnly(true), AgentDirectSandboxPolicy::dangerFullAccess(),
      AgentDirectSandboxPolicy::workspaceWrite({{"/b", "/a"}, true, true, false})};
  for (const auto& policy : policies) {
    EXPECT_EQ(decodeSandboxPolicy(encodeSandboxPolicy(policy)), policy);
  }
  EXPECT_EQ(jsonText(encodeSandboxPolicy(AgentDirectSandboxPolicy::dangerFullAccess())), R"({"type":"dangerFullAccess"})");
}

TEST(PermissionConfigurationEncoding, AbsentApprovalsAreLeftOutForTheRuntimeButNullForThePage) {
  auto configuration = decodePermissionConfiguration(permissionObject(R"({"agentMode":"profile:team","permissions":"team"})"));
  ASSERT_TRUE(configuration);
  EXPECT_EQ(jsonText(threadLevelPermissionParams("/w", *configuration)),
            R"({"cwd":"/w","permissions":"team","runtimeWorkspaceRoots":["/w"]})");
  auto composer = decodeComposerConfiguration(permissionObject(R"({"agentMode":"profile:team","permissions":"team"})"),
                                              "route-1", "rev-7", "high");
  ASSERT_TRUE(composer);
  EXPECT_EQ(jsonText(encodeComposerConfiguration(*composer)),
            R"({"agentMode":"profile:team","approvalPolicy":null,"approvalsReviewer":null,"effort":"high",)"
            R"("modelCatalogRevision":"rev-7","modelRouteID":"route-1","permissions":"team","sandboxMode":null,"sandboxPolicy":null})");
}

TEST(PermissionConfigurationEncoding, ComposerConfigurationRefusesABadModelText) {
  const auto permissions = permissionObject(
      R"({"agentMode":"fullAccess","permissions":":danger-full-access","approvalPolicy":"never","approvalsReviewer":"user"})");
  EXPECT_TRUE(decodeComposerConfiguration(permissions, "route", "rev", "low"));
  EXPECT_FALSE(decodeComposerConfiguration(permissions, "", "rev", "low"));
  EXPECT_FALSE(decodeComposerConfiguration(permissions, "route", "rev\n", "low"));
  EXPECT_FALSE(decodeComposerConfiguration(permissions, "route", "rev", std::string(257, 'e')));
}

TEST(PermissionConfigurationEncoding, DirectComposerConfigurationCarriesModeAndPolicy) {
  auto composer = decodeComposerConfiguration(
      permissionObject(R"({"agentMode":"customConfiguration","sandboxMode":"read-only","sandboxPolicy":{"type":"readOnly","networkAccess":true},"approvalPolicy":"untrusted","approvalsReviewer":"user"})"),
      "r", "v", "e");
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->agentMode, AgentModeSelection::customConfiguration());
  EXPECT_EQ(jsonText(encodeComposerConfiguration(*composer)),
            R"({"agentMode":"customConfiguration","approvalPolicy":"untrusted","approvalsReviewer":"user","effort":"e",)"
            R"("modelCatalogRevision":"v","modelRouteID":"r","permissions":null,"sandboxMode":"read-only",)"
            R"("sandboxPolicy":{"networkAccess":true,"type":"readOnly"}})");
}

}  // namespace
}  // namespace wayfern
