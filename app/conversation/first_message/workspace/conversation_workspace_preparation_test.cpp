#include "app/conversation/first_message/workspace/conversation_workspace_preparation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class WorkspacePreparationTest : public ::testing::Test {
 protected:
  template <typename T>
  T answerOf(std::future<T> answer, const std::string& what) {
    return foundation::testing::waitOnIoContext(io_, std::move(answer), kWaitLimit, what);
  }

  AgentWorkspaceRemoval removeUnused(ConversationWorkspacePreparation& preparation) {
    return answerOf(boost::asio::co_spawn(io_, preparation.removeUnusedWorkspace(), boost::asio::use_future),
                    "the workspace removal");
  }

  ConversationWorkspacePreparation::Result prepare(ConversationWorkspacePreparation& preparation) {
    return answerOf(boost::asio::co_spawn(io_, preparation.prepare(), boost::asio::use_future), "the workspace preparation");
  }

  std::shared_ptr<ConversationWorkspacePreparation> pendingFor(std::string bundleIdentifier) {
    return ConversationWorkspacePreparation::pending(
        io_.get_executor(), {provisioner_, std::move(bundleIdentifier), workspaceID_}, blocking_);
  }

  foundation::testing::TemporaryDirectory temporary_;
  std::shared_ptr<const AgentWorkspaceProvisioner> provisioner_ =
      std::make_shared<AgentWorkspaceProvisioner>(temporary_.path() / "Workspaces");
  const AgentWorkspaceID workspaceID_{foundation::Uuid::random()};
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  foundation::BlockingExecutor blocking_{1};
};

TEST_F(WorkspacePreparationTest, AReadyWorkspaceIsHandedOutWithoutTouchingTheDisk) {
  auto preparation = ConversationWorkspacePreparation::ready(io_.get_executor(), temporary_.path() / "not-made");
  EXPECT_EQ(prepare(*preparation), temporary_.path() / "not-made");
  EXPECT_EQ(prepare(*preparation), temporary_.path() / "not-made");
  EXPECT_FALSE(std::filesystem::exists(temporary_.path() / "not-made"));
}

TEST_F(WorkspacePreparationTest, APendingWorkspaceIsMadeOnceUnderTheApplicationsFolderInLowerCase) {
  auto preparation = pendingFor("org.example.Editor");
  auto workspace = prepare(*preparation);
  ASSERT_TRUE(workspace);
  const auto expected = temporary_.path() / "Workspaces" / "org.example.Editor" / workspaceID_.rawValue.lowercaseText();
  EXPECT_EQ(*workspace, expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  // Made already: the directory going away does not make it again.
  std::filesystem::remove(expected);
  EXPECT_EQ(prepare(*preparation), expected);
  EXPECT_FALSE(std::filesystem::exists(expected));
}

TEST_F(WorkspacePreparationTest, ARefusedBundleIdentifierFailsEveryTime) {
  for (const auto* identifier : {"..", "", "org/example", "org example"}) {
    auto preparation = pendingFor(identifier);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto refused = prepare(*preparation);
      ASSERT_FALSE(refused) << identifier;
      EXPECT_EQ(refused.error().provisioning, AgentWorkspaceProvisionerFailure::bundleIdentifierInvalid(identifier));
    }
  }
}

TEST_F(WorkspacePreparationTest, AFailedCreationIsTriedAgainForTheSameDirectory) {
  // A file where the application's folder belongs stops the creation until it is gone.
  foundation::testing::writeTestFile(temporary_.path() / "Workspaces" / "org.example.Editor", "");
  std::filesystem::permissions(temporary_.path() / "Workspaces", std::filesystem::perms::owner_all);
  auto preparation = pendingFor("org.example.Editor");
  auto failed = prepare(*preparation);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().provisioning.kind(), AgentWorkspaceProvisionerFailure::Case::directoryCreationFailed);

  std::filesystem::remove(temporary_.path() / "Workspaces" / "org.example.Editor");
  auto made = prepare(*preparation);
  ASSERT_TRUE(made) << made.error().provisioning.code();
  EXPECT_EQ(*made, temporary_.path() / "Workspaces" / "org.example.Editor" / workspaceID_.rawValue.lowercaseText());
}

TEST_F(WorkspacePreparationTest, AConversationWithoutAThreadTakesOnlyTheEmptyFolderMadeForItAlong) {
  using RemovalOutcome = AgentWorkspaceRemoval::Outcome;
  auto given = ConversationWorkspacePreparation::ready(io_.get_executor(), temporary_.path());
  EXPECT_EQ(removeUnused(*given).outcome, RemovalOutcome::absent);
  EXPECT_TRUE(std::filesystem::is_directory(temporary_.path()));
  auto notMade = pendingFor("org.example.Editor");
  EXPECT_EQ(removeUnused(*notMade).outcome, RemovalOutcome::absent);

  auto made = pendingFor("org.example.Editor");
  const auto workspace = prepare(*made).value();
  std::ofstream(workspace / "draft.md") << "kept";
  EXPECT_EQ(removeUnused(*made).outcome, RemovalOutcome::keptNotEmpty);
  std::filesystem::remove(workspace / "draft.md");
  EXPECT_EQ(removeUnused(*made).outcome, RemovalOutcome::removed);
  EXPECT_FALSE(std::filesystem::exists(workspace));
  EXPECT_TRUE(std::filesystem::is_directory(workspace.parent_path()));
}

TEST_F(WorkspacePreparationTest, ARemovalAskedWhileTheFolderIsBeingMadeTakesItAlongOnceMade) {
  auto preparation = pendingFor("org.example.Editor");
  // The pool's one thread is held, so the folder is made only after the removal was asked for.
  std::promise<void> hold;
  blocking_.post([held = hold.get_future().share()] { held.wait(); });
  auto preparing = boost::asio::co_spawn(io_, preparation->prepare(), boost::asio::use_future);
  auto removing = boost::asio::co_spawn(io_, preparation->removeUnusedWorkspace(), boost::asio::use_future);
  io_.poll();
  hold.set_value();
  const auto workspace = answerOf(std::move(preparing), "the workspace preparation").value();
  const auto removal = answerOf(std::move(removing), "the workspace removal");
  EXPECT_EQ(removal.outcome, AgentWorkspaceRemoval::Outcome::removed);
  EXPECT_FALSE(std::filesystem::exists(workspace));
}

}  // namespace
}  // namespace wayfern
