#include "app/conversation/first_message/permissions/thread_permission_recovery.hpp"

#include <gtest/gtest.h>

#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

ResolvedPermissionConfiguration recoveryConfiguration(std::string_view text) {
  auto json = foundation::readJson(text);
  auto configuration = decodePermissionConfiguration(*json.value().ifObject());
  if (!configuration) throw std::runtime_error("test configuration is not allowed");
  return *configuration;
}

const ThreadID& recoveryThread() {
  static const ThreadID thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  return thread;
}

std::string recoveryText(const foundation::Json& json) { return foundation::writeJson(json).value(); }

TEST(ThreadPermissionRecovery, SnapshotNeedsThreadAndAPlainAbsoluteWorkspace) {
  const auto workspace = recoveryConfiguration(
      R"({"agentMode":"requestApproval","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"user"})");
  struct Case {
    std::optional<std::string> path;
    bool hasThread;
    bool made;
  };
  const Case cases[] = {{"/home/a/project", true, true},  {"/home/a/project/", true, true},
                        {"/home/a/../project", true, false}, {"/home/./a", true, false},
                        {"/home//a", true, false},            {"home/a", true, false},
                        {std::nullopt, true, false},          {"/home/a", false, false}};
  for (const auto& example : cases) {
    const auto snapshot = makeThreadPermissionRecoverySnapshot(
        example.hasThread ? std::optional(recoveryThread()) : std::nullopt, example.path, workspace);
    EXPECT_EQ(snapshot.has_value(), example.made) << example.path.value_or("(none)");
  }
  EXPECT_EQ(makeThreadPermissionRecoverySnapshot(recoveryThread(), "/home/a/project/", workspace)->workspacePath(),
            "/home/a/project");
}

TEST(ThreadPermissionRecovery, ResumeParamsWithAnApplicationOwnedKeyAreRefusedWithOrWithoutSnapshot) {
  for (const auto* key : {"cwd", "runtimeWorkspaceRoots", "approvalPolicy", "approvalsReviewer", "sandbox", "permissions"}) {
    const foundation::Json params(foundation::JsonObject{{key, "x"}});
    EXPECT_FALSE(applyPermissionRecovery(params, std::nullopt)) << key;
  }
  EXPECT_FALSE(applyPermissionRecovery(foundation::Json(foundation::JsonArray{}), std::nullopt));
  const foundation::Json plain(foundation::JsonObject{{"historyMode", "paginated"}});
  EXPECT_EQ(applyPermissionRecovery(plain, std::nullopt), plain);
}

TEST(ThreadPermissionRecovery, SnapshotWritesItsThreadLevelMembers) {
  const auto profile = makeThreadPermissionRecoverySnapshot(
      recoveryThread(), "/w",
      recoveryConfiguration(
          R"({"agentMode":"requestApproval","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"user"})"));
  const foundation::Json params(foundation::JsonObject{{"historyMode", "paginated"}});
  EXPECT_EQ(recoveryText(*applyPermissionRecovery(params, profile)),
            R"({"approvalPolicy":"on-request","approvalsReviewer":"user","cwd":"/w","historyMode":"paginated",)"
            R"("permissions":":workspace","runtimeWorkspaceRoots":["/w"]})");

  const auto direct = makeThreadPermissionRecoverySnapshot(
      recoveryThread(), "/w",
      recoveryConfiguration(
          R"({"agentMode":"customConfiguration","sandboxMode":"workspace-write","sandboxPolicy":{"type":"workspaceWrite","writableRoots":["/extra"],"networkAccess":true,"excludeTmpdirEnvVar":false,"excludeSlashTmp":false},"approvalPolicy":"never","approvalsReviewer":"user"})"));
  const auto applied = recoveryText(*applyPermissionRecovery(params, direct));
  EXPECT_NE(applied.find(R"("sandbox":"workspace-write")"), std::string::npos);
  EXPECT_EQ(applied.find("/extra"), std::string::npos) << "roots travel only with the settings update";
}

}  // namespace
}  // namespace wayfern
