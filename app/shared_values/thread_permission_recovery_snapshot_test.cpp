#include "app/shared_values/thread_permission_recovery_snapshot.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {


using testing::thread;

using testing::requestApproval;

// `fullAccess` with the approval policy of another row.
ResolvedPermissionConfiguration inconsistentFullAccess() {
  return {AgentModeSelection::fullAccess(),
          AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":danger-full-access"}),
          AgentApprovalPolicy::onRequest, AgentApprovalsReviewer::user};
}

TEST(ThreadPermissionRecoverySnapshot, AcceptsOnlyStandardAbsoluteFilePaths) {
  struct Case {
    std::string path;
    std::optional<std::string> stored;  // nothing when refused
  };
  const Case cases[] = {
      {"/Users/me/project", "/Users/me/project"},
      {"/Users/me/project/", "/Users/me/project"},
      {"/Users/me/project//", "/Users/me/project"},
      {"/", "/"},
      {"/Users/me/my project/\xC3\xA9t\xC3\xA9", "/Users/me/my project/\xC3\xA9t\xC3\xA9"},
      {"/Users/me/.hidden/x...y", "/Users/me/.hidden/x...y"},  // only whole "." and ".." segments count
      {"/Users/me/./project", std::nullopt},
      {"/Users/me/project/.", std::nullopt},
      {"/Users/me/other/../project", std::nullopt},
      {"/Users/me/project/..", std::nullopt},
      {"/..", std::nullopt},
      {"/../Users", std::nullopt},
      {"Users/me/project", std::nullopt},
      {"./project", std::nullopt},
      {"../project", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto snapshot =
        ThreadPermissionRecoverySnapshot::initValidating(thread("t"), WorkspaceLocation::file(c.path), requestApproval());
    if (c.stored) {
      ASSERT_TRUE(snapshot) << c.path;
      EXPECT_EQ(snapshot->workspacePath(), *c.stored);
      EXPECT_EQ(snapshot->threadID(), thread("t"));
      EXPECT_EQ(snapshot->configuration(), requestApproval());
    } else {
      ASSERT_FALSE(snapshot) << c.path;
      EXPECT_EQ(snapshot.error(), ThreadPermissionRecoveryValidationFailure::workspacePathInvalid) << c.path;
    }
  }
}

TEST(ThreadPermissionRecoverySnapshot, PathProblemsAreReportedBeforeConfigurationProblems) {
  struct Case {
    WorkspaceLocation location;
    ResolvedPermissionConfiguration configuration;
    ThreadPermissionRecoveryValidationFailure expected;
  };
  const Case cases[] = {
      {WorkspaceLocation::nonFile(), requestApproval(),
       ThreadPermissionRecoveryValidationFailure::workspacePathInvalid},
      {WorkspaceLocation::nonFile(), inconsistentFullAccess(),
       ThreadPermissionRecoveryValidationFailure::workspacePathInvalid},
      {WorkspaceLocation::file("/a/../b"), inconsistentFullAccess(),
       ThreadPermissionRecoveryValidationFailure::workspacePathInvalid},
      {WorkspaceLocation::file("relative"), inconsistentFullAccess(),
       ThreadPermissionRecoveryValidationFailure::workspacePathInvalid},
      {WorkspaceLocation::file("/a/b"), inconsistentFullAccess(),
       ThreadPermissionRecoveryValidationFailure::permissionConfigurationInvalid},
  };
  for (const auto& c : cases) {
    const auto snapshot = ThreadPermissionRecoverySnapshot::initValidating(thread("t"), c.location, c.configuration);
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error(), c.expected);
  }
}

TEST(ThreadPermissionRecoverySnapshot, ValidateConfigurationAppliesTheConsistencyRule) {
  EXPECT_TRUE(ThreadPermissionRecoverySnapshot::validateConfiguration(requestApproval()));
  const auto refused = ThreadPermissionRecoverySnapshot::validateConfiguration(inconsistentFullAccess());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ThreadPermissionRecoveryValidationFailure::permissionConfigurationInvalid);
}

TEST(ThreadPermissionRecoverySnapshot, JsonRoundTripsAndDecodingTakesValuesAsStored) {
  const auto snapshot =
      *ThreadPermissionRecoverySnapshot::initValidating(thread("thr_1"), WorkspaceLocation::file("/w"), requestApproval());
  const auto json = toJSON(snapshot);
  EXPECT_EQ(*foundation::writeJson(json),
            R"({"configuration":{"approvalPolicy":"on-request","approvalsReviewer":"user",)"
            R"("sandbox":{"permissionProfile":{"_0":{"rawValue":":workspace"}}},"selection":{"kind":"requestApproval"}},)"
            R"("threadID":"thr_1","workspacePath":"/w"})");
  EXPECT_EQ(foundation::decodeJSON<ThreadPermissionRecoverySnapshot>(json), snapshot);

  // A relative path and an inconsistent configuration still decode; the settings validation refuses them.
  auto stored = json;
  (*stored.ifObject())["workspacePath"] = foundation::Json("relative/dir");
  (*stored.ifObject())["configuration"] = toJSON(inconsistentFullAccess());
  const auto decoded = foundation::decodeJSON<ThreadPermissionRecoverySnapshot>(stored);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->workspacePath(), "relative/dir");
  EXPECT_EQ(decoded->configuration(), inconsistentFullAccess());
}

TEST(ThreadPermissionRecoverySnapshot, DecodingRequiresEveryKey) {
  const auto snapshot =
      *ThreadPermissionRecoverySnapshot::initValidating(thread("t"), WorkspaceLocation::file("/w"), requestApproval());
  for (const char* key : {"threadID", "workspacePath", "configuration"}) {
    auto json = toJSON(snapshot);
    json.ifObject()->erase(key);
    const auto decoded = foundation::decodeJSON<ThreadPermissionRecoverySnapshot>(json);
    ASSERT_FALSE(decoded) << key;
    EXPECT_EQ(decoded.error().kind, foundation::DecodingFailure::Kind::keyNotFound) << key;
  }
  auto emptyThread = toJSON(snapshot);
  (*emptyThread.ifObject())["threadID"] = foundation::Json("");
  EXPECT_FALSE(foundation::decodeJSON<ThreadPermissionRecoverySnapshot>(emptyThread));
}

TEST(ThreadPermissionRecoverySnapshot, SnapshotsDifferingOnlyInTheReviewerDiffer) {
  auto custom = [](AgentApprovalsReviewer reviewer) {
    const ResolvedPermissionConfiguration configuration{
        AgentModeSelection::customConfiguration(),
        AgentPermissionSandboxSelection::direct(AgentDirectSandboxPolicy::dangerFullAccess()),
        AgentApprovalPolicy::never, reviewer};
    return *ThreadPermissionRecoverySnapshot::initValidating(thread("t"), WorkspaceLocation::file("/w"), configuration);
  };
  EXPECT_NE(custom(AgentApprovalsReviewer::user), custom(AgentApprovalsReviewer::autoReview));
  EXPECT_EQ(custom(AgentApprovalsReviewer::user), custom(AgentApprovalsReviewer::user));
}

}  // namespace
}  // namespace wayfern
