#include "app/agent_tools/extensions/personalization/agent_personalization_instructions_handle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/agent_tools/personalization/testing/another_program.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;
using HandleFailure = AgentPersonalizationFailure;

class InstructionsHandleTest : public ::testing::Test {
 protected:
  fs::path home() const { return directory_.path() / "home"; }
  fs::path instructions() const { return home() / "AGENTS.md"; }

  std::unique_ptr<AgentPersonalizationInstructionsHandle> make(std::optional<fs::path> vadedHome) {
    return std::make_unique<AgentPersonalizationInstructionsHandle>(AgentPersonalizationInstructionsHandle::Dependencies{
        .blocking = &blocking_,
        .vadedHomeURL = std::move(vadedHome),
        .reportFailure = [this](const AgentPersonalizationError& error,
                                std::string_view operation) { reports_.push_back(std::string(operation) + " " +
                                                                                 std::string(agentPersonalizationFailureName(error.failure))); },
        .lockWait = std::chrono::milliseconds(200)});
  }

  // Runs the handle's main thread (this thread) until the operation ends.
  void run(boost::asio::awaitable<void> operation) {
    auto done = boost::asio::co_spawn(main_, std::move(operation), boost::asio::use_future);
    ASSERT_TRUE(foundation::testing::runIoContextUntil(
        main_, [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        foundation::testing::kWaitLimit))
        << "the operation did not end";
    done.get();
  }

  foundation::testing::TemporaryDirectory directory_;
  foundation::BlockingExecutor blocking_;
  boost::asio::io_context main_;
  std::vector<std::string> reports_;
  std::unique_ptr<AgentPersonalizationInstructionsHandle> handle_ = make(home());
};

TEST_F(InstructionsHandleTest, WithoutAnAgentHomeReloadIsUnavailableAndSaveDoesNothing) {
  auto handle = make(std::nullopt);
  run(handle->reload(true));
  EXPECT_EQ(handle->failure(), HandleFailure::unavailable);
  handle->setDraft("Text.");
  run(handle->save());
  EXPECT_FALSE(handle->saved().has_value());
  EXPECT_FALSE(handle->didSave());
  EXPECT_EQ(reports_, std::vector<std::string>{"record(_:) unavailable"});
}

TEST_F(InstructionsHandleTest, AFreshHomeGetsTheDefaultAndAnEditIsSavedOnce) {
  int changes = 0;
  handle_->addObserver([&] { ++changes; });
  run(handle_->reload(true));
  ASSERT_EQ(handle_->saved(), std::string(defaultGlobalInstructions()));
  EXPECT_EQ(handle_->draft().size(), 1'408U);
  EXPECT_FALSE(handle_->canSave());
  EXPECT_EQ(changes, 2);  // saved and draft

  handle_->setDraft("Be brief.");
  EXPECT_TRUE(handle_->hasUnsavedChanges());
  ASSERT_TRUE(handle_->canSave());
  run(handle_->save());
  EXPECT_TRUE(handle_->didSave());
  EXPECT_EQ(handle_->saved(), "Be brief.");
  EXPECT_EQ(readTestFile(instructions()), "Be brief.");
  EXPECT_FALSE(handle_->canSave());
  // Nothing to save: nothing happens, didSave stays.
  run(handle_->save());
  EXPECT_TRUE(handle_->didSave());
  // A reload that takes the file's text clears it.
  run(handle_->reload(false));
  EXPECT_FALSE(handle_->didSave());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(InstructionsHandleTest, UnsavedEditsSurviveAReloadOfAnUnchangedFileUnlessDiscarded) {
  run(handle_->reload(true));
  handle_->setDraft("Mine.");
  run(handle_->reload(false));
  EXPECT_EQ(handle_->draft(), "Mine.");
  EXPECT_EQ(handle_->failure(), std::nullopt);
  run(handle_->reload(true));
  EXPECT_EQ(handle_->draft(), defaultGlobalInstructions());
}

TEST_F(InstructionsHandleTest, AnotherProgramsChangeUnderUnsavedEditsIsAConflictUntilTheyAreDiscarded) {
  run(handle_->reload(true));
  handle_->setDraft("Mine.");
  testing::writeInAnotherProgram(instructions(), "Theirs.");
  run(handle_->reload(false));
  EXPECT_EQ(handle_->failure(), HandleFailure::conflict);
  EXPECT_EQ(handle_->draft(), "Mine.");
  EXPECT_EQ(handle_->saved(), std::string(defaultGlobalInstructions()));
  EXPECT_FALSE(handle_->canSave());
  run(handle_->reload(true));
  EXPECT_EQ(handle_->failure(), std::nullopt);
  EXPECT_EQ(handle_->draft(), "Theirs.");
}

TEST_F(InstructionsHandleTest, ASaveAfterAnotherProgramsChangeFailsAndKeepsTheirText) {
  run(handle_->reload(true));
  handle_->setDraft("Mine.");
  testing::writeInAnotherProgram(instructions(), "Theirs.");
  run(handle_->save());
  EXPECT_EQ(handle_->failure(), HandleFailure::conflict);
  EXPECT_FALSE(handle_->didSave());
  EXPECT_EQ(handle_->draft(), "Mine.");
  EXPECT_EQ(handle_->saved(), std::string(defaultGlobalInstructions()));
  EXPECT_FALSE(handle_->canSave());
  EXPECT_EQ(readTestFile(instructions()), "Theirs.");
  EXPECT_EQ(reports_, std::vector<std::string>{"record(_:) conflict"});
}

TEST_F(InstructionsHandleTest, AnOverrideBlocksEditingUntilItIsGone) {
  run(handle_->reload(true));
  writeTestFile(home() / "AGENTS.override.md", "Override.");
  run(handle_->reload(true));
  EXPECT_EQ(handle_->failure(), HandleFailure::overridden);
  EXPECT_EQ(handle_->saved(), std::string(defaultGlobalInstructions()));
  handle_->setDraft("Mine.");
  EXPECT_FALSE(handle_->canSave());
  fs::remove(home() / "AGENTS.override.md");
  run(handle_->reload(true));
  EXPECT_EQ(handle_->failure(), std::nullopt);
}

TEST_F(InstructionsHandleTest, TextsOverTheLimitAreNeitherSavedNorLoaded) {
  run(handle_->reload(true));
  const std::string large(MacOSAgentPersonalizationStore::kGlobalInstructionsByteLimit + 1, 'a');
  handle_->setDraft(large);
  run(handle_->save());
  EXPECT_EQ(handle_->failure(), HandleFailure::tooLarge);
  EXPECT_TRUE(handle_->canSave());  // a shorter draft can still be saved
  EXPECT_EQ(readTestFile(instructions()), defaultGlobalInstructions());

  writeTestFile(instructions(), large);
  run(handle_->reload(true));
  EXPECT_EQ(handle_->failure(), HandleFailure::tooLarge);
  EXPECT_EQ(handle_->saved(), std::string(defaultGlobalInstructions()));
  EXPECT_EQ(handle_->draft(), large);
}

TEST_F(InstructionsHandleTest, InvalidTextIsReportedAndKeepsWhatWasShown) {
  run(handle_->reload(true));
  writeTestFile(instructions(), std::string("Bad \xff text."));
  run(handle_->reload(true));
  EXPECT_EQ(handle_->failure(), HandleFailure::invalidText);
  EXPECT_EQ(handle_->draft(), defaultGlobalInstructions());
}

}  // namespace
}  // namespace wayfern
