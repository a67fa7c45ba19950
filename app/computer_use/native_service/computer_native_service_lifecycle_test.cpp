// The service's turn end and stop over a real capture folder: a turn's end withdraws only that turn's
// capture prompt; the stop removes the capture folders written and cancels every prompt.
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

  run(service.shutdown());
  EXPECT_FALSE(std::filesystem::exists(image.parent_path()));
  EXPECT_EQ(prompts->cancellations, 1);
  EXPECT_EQ(service.captureArtifactWriter->rememberedArtifactCount(), 0u);
}

}  // namespace
}  // namespace wayfern
