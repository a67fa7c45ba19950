#include "app/conversation/history_catalog/conversation_history_workspace_resolver.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using ResolutionFailure = ConversationHistoryWorkspaceResolutionFailure;

ConversationHistoryApplicationIdentifier app(std::string_view text) {
  return *ConversationHistoryApplicationIdentifier::init(text);
}

AgentWorkspaceID workspaceID(std::string_view text) { return {*foundation::Uuid::parse(text)}; }

class WorkspaceFoldersTest : public ::testing::Test {
 protected:
  fs::path root() const { return directory_.path() / "Corvane Talvo" / "AgentWorkspaces"; }

  foundation::testing::TemporaryDirectory directory_;
  AgentWorkspaceProvisioner provisioner_{root()};
};

::mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// The root named as a folder, with a trailing separator (as the companions' storage location names it),
// is the same folder.
TEST_F(WorkspaceFoldersTest, ProvisionsPrivateFoldersIdempotentlyHoweverTheRootIsSpelled) {
  const auto id = workspaceID("6F9619FF-8B86-D011-B42D-00C04FC964FF");
  for (const fs::path& spelled : {root(), root() / ""}) {
    SCOPED_TRACE(spelled.string());
    fs::remove_all(directory_.path() / "Corvane Talvo");
    const AgentWorkspaceProvisioner provisioner(spelled);
    const auto first = provisioner.provisionWorkspace("com.example.Editor", id);
    ASSERT_TRUE(first.has_value()) << first.error().code();
    EXPECT_EQ(*first, root() / "com.example.Editor" / "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(provisioner.provisionWorkspace("com.example.Editor", id), first);
    for (const auto& folder : {root(), root() / "com.example.Editor", *first}) EXPECT_EQ(permissionsOf(folder), 0700u);
    EXPECT_EQ(provisioner.removeEmptyWorkspace("com.example.Editor", id).outcome, AgentWorkspaceRemoval::Outcome::removed);
  }
}

TEST_F(WorkspaceFoldersTest, ProvisioningRefusesBadIdentifiersAndLinks) {
  const auto id = workspaceID("6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(provisioner_.provisionWorkspace("..", id).error().kind(),
            AgentWorkspaceProvisionerFailure::Case::bundleIdentifierInvalid);
  EXPECT_FALSE(fs::exists(root()));
  // A planted link in place of the application folder must not be followed.
  fs::create_directories(root());
  fs::create_directories(directory_.path() / "elsewhere");
  fs::create_directory_symlink(directory_.path() / "elsewhere", root() / "com.example.Linked");
  const auto linked = provisioner_.provisionWorkspace("com.example.Linked", id);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().kind(), AgentWorkspaceProvisionerFailure::Case::directoryCreationFailed);
  EXPECT_TRUE(fs::is_empty(directory_.path() / "elsewhere"));
}

TEST_F(WorkspaceFoldersTest, RemovesOnlyAnEmptyWorkspaceFolderWithoutFollowingLinks) {
  using Outcome = AgentWorkspaceRemoval::Outcome;
  const auto id = workspaceID("6F9619FF-8B86-D011-B42D-00C04FC964FF");
  const auto other = workspaceID("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
  EXPECT_EQ(provisioner_.removeEmptyWorkspace("com.example.Editor", id).outcome, Outcome::absent) << "no root yet";

  const auto empty = provisioner_.provisionWorkspace("com.example.Editor", id).value();
  const auto used = provisioner_.provisionWorkspace("com.example.Editor", other).value();
  std::ofstream(used / "notes.md") << "the agent's work";
  EXPECT_EQ(provisioner_.removeEmptyWorkspace("com.example.Editor", id).outcome, Outcome::removed);
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_EQ(provisioner_.removeEmptyWorkspace("com.example.Editor", id).outcome, Outcome::absent);
  EXPECT_EQ(provisioner_.removeEmptyWorkspace("com.example.Editor", other).outcome, Outcome::keptNotEmpty);
  EXPECT_TRUE(fs::exists(used / "notes.md"));
  EXPECT_TRUE(fs::is_directory(root() / "com.example.Editor"));

  // A link in place of the application folder or of the workspace is not followed.
  fs::create_directories(directory_.path() / "elsewhere" / id.directoryName());
  fs::create_directory_symlink(directory_.path() / "elsewhere", root() / "com.example.Linked");
  EXPECT_EQ(provisioner_.removeEmptyWorkspace("com.example.Linked", id).outcome, Outcome::failed);
  fs::create_directory_symlink(directory_.path() / "elsewhere" / id.directoryName(), root() / "com.example.Editor" / id.directoryName());
  EXPECT_EQ(provisioner_.removeEmptyWorkspace("com.example.Editor", id).outcome, Outcome::failed);
  EXPECT_TRUE(fs::is_directory(directory_.path() / "elsewhere" / id.directoryName()));
  EXPECT_EQ(provisioner_.removeEmptyWorkspace("..", id).outcome, Outcome::failed);
}

TEST_F(WorkspaceFoldersTest, ListsAnApplicationsWorkspacesInPathOrder) {
  const FileSystemConversationHistoryWorkspaceResolver resolver(root());
  EXPECT_EQ(resolver.workspaceURLs(app("never.used"))->size(), 0u);
  for (const char* id : {"BBBBBBBB-0000-4000-8000-000000000000", "AAAAAAAA-0000-4000-8000-000000000000"}) {
    ASSERT_TRUE(provisioner_.provisionWorkspace("com.example.Editor", workspaceID(id)));
  }
  foundation::testing::writeTestFile(root() / "com.example.Editor" / ".DS_Store", "hidden");
  fs::create_directory_symlink(root() / "com.example.Editor" / "aaaaaaaa-0000-4000-8000-000000000000",
                               root() / "com.example.Editor" / "alias");
  const auto listed = resolver.workspaceURLs(app("com.example.Editor"));
  ASSERT_TRUE(listed.has_value());
  const fs::path folder = fs::canonical(root() / "com.example.Editor");
  EXPECT_EQ(*listed, (std::vector<fs::path>{folder / "aaaaaaaa-0000-4000-8000-000000000000",
                                            folder / "aaaaaaaa-0000-4000-8000-000000000000",
                                            folder / "bbbbbbbb-0000-4000-8000-000000000000"}));
}

TEST_F(WorkspaceFoldersTest, ListingFailsOnFilesAndEscapingLinks) {
  const FileSystemConversationHistoryWorkspaceResolver resolver(root());
  foundation::testing::writeTestFile(root() / "com.example.Files" / "notes.txt", "x");
  EXPECT_EQ(resolver.workspaceURLs(app("com.example.Files")).error(), ResolutionFailure::nonDirectoryEntry("notes.txt"));
  fs::create_directories(directory_.path() / "outside");
  fs::create_directories(root() / "com.example.Escape");
  fs::create_directory_symlink(directory_.path() / "outside", root() / "com.example.Escape" / "ws");
  EXPECT_EQ(resolver.workspaceURLs(app("com.example.Escape")).error(),
            ResolutionFailure::workspaceEscapesApplicationDirectory("ws"));
  fs::create_directory_symlink(directory_.path() / "outside", root() / "com.example.LinkedFolder");
  EXPECT_EQ(resolver.workspaceURLs(app("com.example.LinkedFolder")).error(),
            ResolutionFailure::workspaceEscapesApplicationDirectory("com.example.LinkedFolder"));
}

TEST_F(WorkspaceFoldersTest, MapsWorkspacePathsBackToApplications) {
  fs::create_directories(root());
  const FileSystemConversationHistoryWorkspaceResolver resolver(root());
  const fs::path real = fs::canonical(root());
  struct Row {
    fs::path path;
    std::expected<std::optional<ConversationHistoryApplicationIdentifier>, ResolutionFailure> expected;
  };
  const Row rows[] = {
      {real / "app" / "workspace", std::optional(app("app"))},
      {real / "app" / "workspace" / ".." / "other", std::optional(app("app"))},
      {directory_.path() / "home", std::nullopt},
      {real, std::nullopt},
      {real / "app", std::unexpected(ResolutionFailure::workspaceLayoutInvalid("app"))},
      {real / "app" / "workspace" / "sub", std::unexpected(ResolutionFailure::workspaceLayoutInvalid("app/workspace/sub"))},
      {real / "low_line" / "workspace",
       std::unexpected(ResolutionFailure::applicationIdentifierInvalid(
           "low_line", ConversationHistoryApplicationIdentifierFailure::invalidCharacter))},
  };
  for (const auto& row : rows) EXPECT_EQ(resolver.applicationIdentifier(row.path), row.expected) << row.path;

  const auto unavailable = ConversationHistoryWorkspaceResolver::unavailable(
      ResolutionFailure::storageUnavailable({platform::LocationFailure::Kind::homeUnavailable, "XDG_DATA_HOME"}));
  EXPECT_EQ(unavailable.workspaceURLs(app("app")).error().kind(), ResolutionFailure::Case::storageUnavailable);
}

}  // namespace
}  // namespace wayfern
