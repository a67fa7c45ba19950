#include "app/shared_values/agent_sandbox_policy.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

const AgentWorkspaceWriteSandboxPolicy kWorkspaceWrite{{"/work/a", "/work/b"}, true, false, true};

using testing::json;

TEST(AgentSandboxPolicy, StoredFormsAreOneMemberObjectsNamedAfterTheCase) {
  struct Case {
    AgentPermissionSandboxSelection selection;
    std::string text;
  };
  const Case cases[] = {
      {AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":workspace"}),
       R"({"permissionProfile":{"_0":{"rawValue":":workspace"}}})"},
      {AgentPermissionSandboxSelection::direct(AgentDirectSandboxPolicy::readOnly(true)),
       R"({"direct":{"_0":{"readOnly":{"networkAccess":true}}}})"},
      {AgentPermissionSandboxSelection::direct(AgentDirectSandboxPolicy::workspaceWrite(kWorkspaceWrite)),
       R"({"direct":{"_0":{"workspaceWrite":{"_0":{"excludeSlashTmp":true,"excludeTmpdirEnvVar":false,)"
       R"("networkAccess":true,"writableRoots":["/work/a","/work/b"]}}}}})"},
      {AgentPermissionSandboxSelection::direct(
           AgentDirectSandboxPolicy::workspaceWrite(AgentWorkspaceWriteSandboxPolicy{{}, false, false, false})),
       R"({"direct":{"_0":{"workspaceWrite":{"_0":{"excludeSlashTmp":false,"excludeTmpdirEnvVar":false,)"
       R"("networkAccess":false,"writableRoots":[]}}}}})"},
      {AgentPermissionSandboxSelection::direct(AgentDirectSandboxPolicy::dangerFullAccess()),
       R"({"direct":{"_0":{"dangerFullAccess":{}}}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*foundation::writeJson(toJSON(c.selection)), c.text);
    EXPECT_EQ(foundation::decodeJSON<AgentPermissionSandboxSelection>(json(c.text)), c.selection) << c.text;
  }
}

TEST(AgentSandboxPolicy, AnythingButExactlyOneCaseMemberIsATypeMismatch) {
  const char* policies[] = {
      R"({"readOnly":{"networkAccess":true},"dangerFullAccess":{}})",
      R"({})",
      R"({"fullAccess":{}})",
  };
  for (const char* text : policies) {
    const auto policy = foundation::decodeJSON<AgentDirectSandboxPolicy>(json(text));
    ASSERT_FALSE(policy) << text;
    EXPECT_EQ(policy.error().kind, foundation::DecodingFailure::Kind::typeMismatch);
    EXPECT_EQ(policy.error().description, "Invalid number of keys found, expected one.");
  }
  const auto selection = foundation::decodeJSON<AgentPermissionSandboxSelection>(
      json(R"({"permissionProfile":{"_0":{"rawValue":"a"}},"direct":{"_0":{"dangerFullAccess":{}}}})"));
  ASSERT_FALSE(selection);
  EXPECT_EQ(selection.error().description, "Invalid number of keys found, expected one.");
  // A member that names no case is not counted.
  EXPECT_EQ(foundation::decodeJSON<AgentDirectSandboxPolicy>(json(R"({"dangerFullAccess":{},"note":1})")),
            AgentDirectSandboxPolicy::dangerFullAccess());
}

TEST(AgentSandboxPolicy, PayloadFaultsFailWithTheirPath) {
  struct Case {
    const char* text;
    foundation::DecodingFailure::Kind kind;
    std::vector<std::string> path;
  };
  const Case cases[] = {
      {R"({"readOnly":{}})", foundation::DecodingFailure::Kind::keyNotFound, {"readOnly", "networkAccess"}},
      {R"({"readOnly":{"networkAccess":"yes"}})", foundation::DecodingFailure::Kind::typeMismatch,
       {"readOnly", "networkAccess"}},
      {R"({"workspaceWrite":{"_0":{"writableRoots":["/a",3],"networkAccess":true,"excludeTmpdirEnvVar":true,)"
       R"("excludeSlashTmp":true}}})",
       foundation::DecodingFailure::Kind::typeMismatch,
       {"workspaceWrite", "_0", "writableRoots", "1"}},
      {R"({"workspaceWrite":{"_0":{"writableRoots":[],"networkAccess":true,"excludeTmpdirEnvVar":true}}})",
       foundation::DecodingFailure::Kind::keyNotFound,
       {"workspaceWrite", "_0", "excludeSlashTmp"}},
      {R"({"workspaceWrite":{"writableRoots":[]}})", foundation::DecodingFailure::Kind::keyNotFound,
       {"workspaceWrite", "_0"}},
      {R"({"dangerFullAccess":true})", foundation::DecodingFailure::Kind::typeMismatch, {"dangerFullAccess"}},
  };
  for (const auto& c : cases) {
    const auto policy = foundation::decodeJSON<AgentDirectSandboxPolicy>(json(c.text));
    ASSERT_FALSE(policy) << c.text;
    EXPECT_EQ(policy.error().kind, c.kind) << c.text;
    EXPECT_EQ(policy.error().codingPath, c.path) << c.text;
  }
}

TEST(AgentSandboxPolicy, StoredProfileNameIsNotValidated) {
  const auto selection =
      foundation::decodeJSON<AgentPermissionSandboxSelection>(json(R"({"permissionProfile":{"_0":{"rawValue":""}}})"));
  ASSERT_TRUE(selection);
  ASSERT_NE(selection->ifPermissionProfile(), nullptr);
  EXPECT_EQ(selection->ifPermissionProfile()->rawValue, "");
  EXPECT_EQ(selection->ifDirect(), nullptr);
}

TEST(AgentSandboxPolicy, EachDirectCaseMatchesItsSandboxMode) {
  EXPECT_EQ(AgentDirectSandboxPolicy::readOnly(false).sandboxMode(), AgentSandboxMode::readOnly);
  EXPECT_EQ(AgentDirectSandboxPolicy::workspaceWrite(kWorkspaceWrite).sandboxMode(), AgentSandboxMode::workspaceWrite);
  EXPECT_EQ(AgentDirectSandboxPolicy::dangerFullAccess().sandboxMode(), AgentSandboxMode::dangerFullAccess);
}

TEST(AgentSandboxPolicy, EqualityComparesCaseAndPayload) {
  auto reordered = kWorkspaceWrite;
  std::swap(reordered.writableRoots[0], reordered.writableRoots[1]);
  EXPECT_NE(AgentDirectSandboxPolicy::workspaceWrite(kWorkspaceWrite), AgentDirectSandboxPolicy::workspaceWrite(reordered));
  EXPECT_NE(AgentDirectSandboxPolicy::readOnly(true), AgentDirectSandboxPolicy::readOnly(false));
  EXPECT_NE(AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":workspace"}),
            AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":danger-full-access"}));
}

}  // namespace
}  // namespace wayfern
