// The service's window captures, turn end and stop over a real capture folder: a capture is written
// before it is answered and its failures (a refusal of capture access asks the user) answer as the
// program sees them; a turn's end withdraws only that turn's capture prompt and releases its visual
// steps; the stop removes the capture folders written, cancels every prompt and drops every visual step.
#include "app/computer_use/native_service/computer_native_service.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

// The prompt coordinator lives in this process; this one records what the service asks of it.
class RecordedCapturePrompts final : public ScreenCapturePermissionPrompting {
 public:
  boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(ScreenCapturePermissionPromptScope) override {
    co_return ScreenCapturePermissionPromptOutcome::cancelled;
  }
  boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope scope) override {
    withdrawn.push_back(scope);
    co_return;
  }
  boost::asio::awaitable<void> cancelAllPrompts() override {
    ++cancellations;
    co_return;
  }
  std::vector<ScreenCapturePermissionPromptScope> withdrawn;
  int cancellations = 0;
};

// The view-image executor holds the visual steps in this process; this one records what is released.
class RecordedVisualSteps final : public ComputerViewImageComputerUseExecuting {
 public:
  boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>> runVisualStep(
      ComputerVisualStepExecutionScope, std::string, std::string, std::optional<std::string>,
      std::vector<ComputerVisualStepExecutionResult>, ComputerViewImageComputerUseTarget,
      std::vector<ComputerViewImageReferenceImage>) override {
    co_return std::unexpected(ComputerVisualStepFailure{});
  }
  boost::asio::awaitable<void> releaseScope(ComputerVisualStepExecutionScope scope) override {
    released.push_back(std::move(scope));
    co_return;
  }
  boost::asio::awaitable<void> shutDown() override {
    ++shutDowns;
    co_return;
  }
  std::vector<ComputerVisualStepExecutionScope> released;
  int shutDowns = 0;
};

TEST(ComputerNativeServiceLifecycleTest, TheStopRemovesTheCapturesWrittenAndEndsThePrompts) {
  foundation::testing::TemporaryDirectory directory;
  ::chmod(directory.path().c_str(), 0700);
  const auto artifactRoot = directory.path() / "Computer";
  std::filesystem::create_directory(artifactRoot);
  ::chmod(artifactRoot.c_str(), 0700);
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::BlockingExecutor blocking{1};
  ComputerArtifactFolderDiskBudget budget{artifactRoot};
  const auto run = [&io]<typename T>(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      io.restart();
      io.poll();
    }
    return result.get();
  };

  ComputerNativeService service;
  service.elementIDAliasStore = std::make_shared<ComputerElementIDAliasStore>(clock);
  service.captureArtifactWriter = std::make_shared<ComputerCaptureArtifactWriter>(clock, blocking, budget, artifactRoot / "Captures");
  const auto prompts = std::make_shared<RecordedCapturePrompts>();
  service.screenCapturePermissionPrompter = prompts;
  const auto steps = std::make_shared<RecordedVisualSteps>();
  service.viewImageComputerUseExecutor = steps;

  ComputerCaptureExecution capture;
  capture.target.windowID = 9;
  capture.target.pngData.assign(64, 9);
  const auto written = run(service.captureArtifactWriter->write(capture));
  ASSERT_TRUE(written);
  const std::filesystem::path image = written->imagePaths.at(9);
  ASSERT_TRUE(std::filesystem::exists(image));

  const AgentRuntimeGeneration generation{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000044")};
  const auto thread = *ThreadID::initValidatingAppServerValue("thread-1");
  const auto turn = *AgentTurnID::initValidatingAppServerValue("turn-1");
  run(service.release(generation, thread, turn));
  EXPECT_EQ(prompts->withdrawn, (std::vector<ScreenCapturePermissionPromptScope>{{generation, thread, turn}}));
  EXPECT_EQ(prompts->cancellations, 0);
  EXPECT_TRUE(std::filesystem::exists(image)) << "a turn's end keeps the captures";
  // The turn's visual steps go with it; the stop drops the rest.
  const ComputerVisualStepExecutionScope turnScope{ComputerVisualStepExecutionScope::Runtime{generation, thread, turn}};
  EXPECT_EQ(steps->released, std::vector<ComputerVisualStepExecutionScope>{turnScope});
  EXPECT_EQ(steps->shutDowns, 0);

  run(service.shutdown());
  EXPECT_FALSE(std::filesystem::exists(image.parent_path()));
  EXPECT_EQ(prompts->cancellations, 1);
  EXPECT_EQ(steps->shutDowns, 1);
  EXPECT_EQ(service.captureArtifactWriter->rememberedArtifactCount(), 0u);
}


// The executor captures in this process; this one answers what the test scripts and records the calls.
class ScriptedWindowCaptureExecutor final : public ComputerCaptureExecuting {
 public:
  explicit ScriptedWindowCaptureExecutor(std::expected<ComputerCaptureExecution, ComputerCaptureFailure> answer)
      : answer_(std::move(answer)) {}
  boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> capture(std::uint32_t windowID,
                                                                                                 bool recognizeText,
                                                                                                 bool lossless) override {
    calls.push_back({windowID, recognizeText, lossless});
    co_return answer_;
  }
  std::vector<std::tuple<std::uint32_t, bool, bool>> calls;

 private:
  std::expected<ComputerCaptureExecution, ComputerCaptureFailure> answer_;
};

class DeclinedCapturePrompts final : public ScreenCapturePermissionPrompting {
 public:
  boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(ScreenCapturePermissionPromptScope) override {
    ++prompts;
    co_return ScreenCapturePermissionPromptOutcome::cancelled;
  }
  boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope) override { co_return; }
  boost::asio::awaitable<void> cancelAllPrompts() override { co_return; }
  int prompts = 0;
};

class ComputerNativeWindowCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(directory_.path().c_str(), 0700);
    std::filesystem::create_directory(artifactRoot_);
    ::chmod(artifactRoot_.c_str(), 0700);
    service_.captureArtifactWriter =
        std::make_shared<ComputerCaptureArtifactWriter>(clock_, blocking_, budget_, artifactRoot_ / "Captures");
  }

  std::expected<ComputerCaptureResult, ComputerNativeCallAnswer> capture(std::uint32_t windowID, bool recognizeText) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                         service_.captureWindow(windowID, recognizeText, false, scope_));
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      io_.restart();
      io_.poll();
    }
    return result.get();
  }

  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path artifactRoot_ = directory_.path() / "Computer";
  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  foundation::BlockingExecutor blocking_{1};
  ComputerArtifactFolderDiskBudget budget_{artifactRoot_};
  ComputerNativeService service_;
  ComputerToolCallScope scope_ = ComputerToolCallScope::debug();
};

TEST_F(ComputerNativeWindowCaptureTest, FailuresAnswerAsTheProgramSeesThem) {
  struct Case {
    std::string name;
    bool withExecutor;
    bool withPrompter;
    ComputerCaptureFailure failure;
    foundation::Json expected;
  };
  const auto denied = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::screenCapturePermissionDenied, 7);
  const auto unavailable = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::windowUnavailable, 7);
  const std::vector<Case> cases{
      {"no executor", false, false, unavailable, foundation::JsonObject{{"error", "unavailable"}, {"decisionRequired", true}}},
      {"window gone", true, true, unavailable, unavailable.jsonValue()},
      {"access refused, nobody to ask", true, false, denied, denied.jsonValue()},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    service_.captureExecutor = entry.withExecutor ? std::make_shared<ScriptedWindowCaptureExecutor>(std::unexpected(entry.failure))
                                                  : nullptr;
    service_.screenCapturePermissionPrompter = entry.withPrompter ? std::make_shared<DeclinedCapturePrompts>() : nullptr;
    const auto answer = capture(7, false);
    ASSERT_FALSE(answer);
    EXPECT_FALSE(answer.error().success);
    EXPECT_EQ(answer.error().value, entry.expected);
  }
  EXPECT_TRUE(std::filesystem::is_empty(artifactRoot_)) << "nothing is written for a failed capture";
}

TEST_F(ComputerNativeWindowCaptureTest, RefusedAccessAsksTheUserAndAnswersTheirChoice) {
  service_.captureExecutor = std::make_shared<ScriptedWindowCaptureExecutor>(
      std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::screenCapturePermissionDenied, 7)));
  const auto prompts = std::make_shared<DeclinedCapturePrompts>();
  service_.screenCapturePermissionPrompter = prompts;
  scope_ = ComputerToolCallScope::runtime(AgentRuntimeGeneration{foundation::Uuid::random()},
                                          *ThreadID::initValidatingAppServerValue("thread-1"),
                                          *AgentTurnID::initValidatingAppServerValue("turn-1"));
  const auto answer = capture(7, false);
  ASSERT_FALSE(answer);
  EXPECT_EQ(prompts->prompts, 1);
  EXPECT_EQ(*answer.error().value.findString("error"), "screenCapturePermissionDenied");
  EXPECT_NE(answer.error().value.findString("description"), nullptr);
}

TEST_F(ComputerNativeWindowCaptureTest, ACaptureIsWrittenBeforeItIsAnswered) {
  ComputerCaptureExecution execution;
  execution.target.windowID = 7;
  execution.target.pngData.assign(32, 7);
  const auto executor = std::make_shared<ScriptedWindowCaptureExecutor>(execution);
  service_.captureExecutor = executor;
  const auto answer = capture(7, true);
  ASSERT_TRUE(answer);
  EXPECT_EQ(executor->calls, (std::vector<std::tuple<std::uint32_t, bool, bool>>{{7, true, false}}));
  EXPECT_EQ(answer->execution, execution);
  const std::filesystem::path image = answer->imagePaths.at(7);
  EXPECT_EQ(image.filename(), "window-7.png");
  EXPECT_EQ(std::filesystem::file_size(image), 32u);
}

}  // namespace
}  // namespace wayfern
