// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the desktop
// target program's applications, windows and related windows as the listings answer them, and the
// liveness of its window after it closes, and of a Debian editor's once its process ended.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <csignal>
#include <filesystem>
#include <future>

#include "app/computer_use/real_applications/testing/document_editor.hpp"
#include "app/computer_use/observation/listing/list_related_windows_executor.hpp"
#include "app/computer_use/observation/listing/list_windows_executor.hpp"
#include "app/computer_use/observation/listing/testing/atspi_listing_fixture.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::atspi_listing_test {
namespace {

using foundation::testing::kWaitLimit;
// No closure proof is ever stored: only the accessibility tree decides.
class NoClosureProofs final : public ComputerTargetWindowClosureProofReading {
 public:
  boost::asio::awaitable<bool> hasClosureProof(WindowIdentity) override { co_return false; }
};

using AtspiListingTest = AtspiListingFixture;

TEST_F(AtspiListingTest, TheTargetIsListedWithItsIdentityAndItsWindows) {
  const std::string identity = executableOf(target_->processID());
  const auto applications = listApplications();
  ASSERT_TRUE(applications) << ::testing::PrintToString(applications.error().jsonValue());
  EXPECT_NE(std::ranges::find(applications->applications,
                              ComputerRunningApplication{identity, identity, target_->processID()}),
            applications->applications.end())
      << ::testing::PrintToString(applications->applications.size());

  const auto windows = listWindows(identity);
  ASSERT_TRUE(windows) << ::testing::PrintToString(windows.error().jsonValue());
  const auto* main = listed(*windows, windowID_);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "Target main");
  EXPECT_EQ(main->processID, target_->processID());
  EXPECT_TRUE(main->isOnScreen);
  // The same frame the window server reports, in its top-left global coordinates.
  const auto records = desktop_->copyWindowRecords(windowID_);
  ASSERT_TRUE(records && records->size() == 1);
  const auto frame = platform::rectFromBoundsRecord(*records->front().find(platform::window_record_key::bounds));
  ASSERT_TRUE(frame);
  EXPECT_EQ(main->bounds, (ComputerQuartzGlobalBounds{frame->x, frame->y, frame->width, frame->height}));
  EXPECT_GT(main->bounds.width, 0);

  // Asked by process, its identity is looked up from the desktop on its own.
  MacOSComputerListWindowsExecutor byProcess(io_.get_executor(), blocking_, filter());
  const auto ofProcess = run(byProcess.execute(identity, target_->processID(), false));
  ASSERT_TRUE(ofProcess) << ::testing::PrintToString(ofProcess.error().jsonValue());
  EXPECT_NE(listed(*ofProcess, windowID_), nullptr);
}

TEST_F(AtspiListingTest, ASecondInstanceIsListedOnItsOwn) {
  const auto secondWindow = startSecondInstance();
  ASSERT_TRUE(secondWindow) << secondWindow.error();
  const std::string identity = executableOf(target_->processID());

  // The window manager takes the new window on a little after it maps.
  std::vector<std::int32_t> instances;
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto applications = listApplications();
    instances.clear();
    for (const auto& application : applications.value_or(ComputerListApplicationsResult{}).applications) {
      if (application.bundleIdentifier == identity) instances.push_back(application.processID);
    }
    return instances.size() == 2;
  })) << instances.size() << " instances listed";
  EXPECT_NE(std::ranges::find(instances, target_->processID()), instances.end());
  EXPECT_NE(std::ranges::find(instances, second_->processID()), instances.end());

  const auto windows = listWindows(identity);
  ASSERT_TRUE(windows);
  const auto* first = listed(*windows, windowID_);
  const auto* other = listed(*windows, *secondWindow);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->processID, second_->processID());
  EXPECT_EQ(other->title, "Second main");
  EXPECT_NE(first->processID, other->processID);
}

TEST_F(AtspiListingTest, AnApplicationWhoseOnlyWindowIsMinimisedIsListed) {
  const auto secondWindow = startSecondInstance();
  ASSERT_TRUE(secondWindow) << secondWindow.error();
  ASSERT_TRUE(posted_.runUntil([&] { return listedApplication(second_->processID()).has_value(); }));

  ASSERT_TRUE(second_->expectOk("minimize main"));
  // Minimised once the window server no longer shows it.
  const auto shown = [&] {
    const auto onScreen = desktop_->copyOnScreenWindowList();
    return !onScreen || std::ranges::any_of(*onScreen, [&](const platform::RecordValue& record) {
      return platform::exactIntegerWithin(record.find(platform::window_record_key::windowNumber), 0, UINT32_MAX) ==
             std::optional<std::int64_t>(*secondWindow);
    });
  };
  ASSERT_TRUE(posted_.runUntil([&] { return !shown(); }));
  EXPECT_TRUE(listedApplication(second_->processID()).has_value());
}

TEST_F(AtspiListingTest, TheModalDialogIsARelatedWindowOfItsParent) {
  const auto dialog = target_->command("dialog main confirm");
  ASSERT_TRUE(dialog && dialog->starts_with("ok opened confirm ")) << dialog.value_or(dialog.error());
  const auto dialogID = static_cast<std::uint32_t>(std::stoul(dialog->substr(std::string("ok opened confirm ").size())));
  MacOSComputerListRelatedWindowsExecutor executor(io_.get_executor(), blocking_, *desktop_, *client_);
  std::expected<ComputerListRelatedWindowsResult, ComputerListRelatedWindowsFailure> related;
  // The dialog's element reaches the tree a little after its window maps.
  ASSERT_TRUE(posted_.runUntil(
      [&] {
        related = run(executor.execute(windowID_));
        return related && related->related.size() == 1 && related->related.front().kind == ComputerRelatedWindowKind::dialog;
      },
      std::chrono::seconds(15)))
      << (related ? ::testing::PrintToString(related->related.size()) : ::testing::PrintToString(related.error().jsonValue()));
  const auto& found = related->related.front();
  EXPECT_EQ(found.windowID, dialogID);
  EXPECT_EQ(found.label, "Confirm");
  EXPECT_GT(found.bounds.width, 0);
}

TEST_F(AtspiListingTest, AWindowTheTargetClosedIsClosed) {
  foundation::SystemClock clock;
  NoClosureProofs proofs;
  MacOSComputerTargetWindowAccessibilityPresenceReader presence(AXWindowElementLocator(*client_), blocking_);
  MacOSComputerTargetWindowLivenessExecutor liveness(io_.get_executor(), clock, proofs, presence);
  const WindowIdentity identity{windowID_, target_->processID()};
  EXPECT_EQ(run(liveness.execute(identity)), ComputerTargetWindowLivenessOutcome(true));

  ASSERT_TRUE(target_->expectOk("close main"));
  ComputerTargetWindowLivenessOutcome outcome;
  ASSERT_TRUE(posted_.runUntil([&] {
    outcome = run(liveness.execute(identity));
    return outcome == ComputerTargetWindowLivenessOutcome(false);
  }, std::chrono::seconds(15)));
}

// Once the editor's process has ended its tree can no longer be read: whether its window was closed
// (the editor then exits) or it was killed, reaped by its parent or not yet, the window is closed.
TEST_F(AtspiListingTest, AWindowWhoseProcessEndedIsClosed) {
  foundation::SystemClock clock;
  NoClosureProofs proofs;
  MacOSComputerTargetWindowAccessibilityPresenceReader presence(AXWindowElementLocator(*client_), blocking_);
  MacOSComputerTargetWindowLivenessExecutor liveness(io_.get_executor(), clock, proofs, presence);
  struct Case {
    const char* name;
    bool killed;  // else closed through the window manager
    bool reaped;
  };
  for (const auto& testCase : {Case{"closed, reaped", false, true}, Case{"closed, not reaped", false, false},
                               Case{"killed, not reaped", true, false}}) {
    SCOPED_TRACE(testCase.name);
    auto editor = wayfern::testing::startDocumentEditor(*session_);
    ASSERT_TRUE(editor) << editor.error();
    const auto processID = static_cast<std::int32_t>(editor->processID());
    std::optional<WindowIdentity> identity;
    ASSERT_TRUE(posted_.runUntil(
        [&] {
          const auto windows = MacOSComputerWindowRecord::listWindows(*desktop_, processID, true);
          if (windows && windows->size() == 1) identity = WindowIdentity{windows->front().windowID, processID};
          return identity && run(liveness.execute(*identity)) == ComputerTargetWindowLivenessOutcome(true);
        },
        std::chrono::seconds(30), std::chrono::milliseconds(100)))
        << "the editor's window never showed as live";

    if (testCase.killed) {
      ASSERT_TRUE(editor->sendSignal(SIGKILL));
    } else {
      auto close = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/wmctrl"),
                                                 {"-i", "-c", std::to_string(identity->windowID)},
                                                 session_->clientEnvironment());
      ASSERT_TRUE(close);
      ASSERT_TRUE(close->waitForExit(kWaitLimit).value_or(std::nullopt));
    }
    if (testCase.reaped) {
      ASSERT_TRUE(editor->waitForExit(kWaitLimit).value_or(std::nullopt)) << "the editor did not exit";
    } else {
      // Waited for without reaping: it stays a zombie, as a child its parent has not waited for yet.
      siginfo_t ended{};
      ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(processID), &ended, WEXITED | WNOWAIT), 0);
    }
    EXPECT_EQ(run(liveness.execute(*identity)), ComputerTargetWindowLivenessOutcome(false));
  }
}

}  // namespace
}  // namespace wayfern::atspi_listing_test
