#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/feedback_telemetry/updates/user_driver/macos_immediate_update_user_driver.hpp"
#include "app/feedback_telemetry/updates/user_driver/recording_standard_update_user_driver.hpp"

namespace wayfern {
namespace {

using Choice = MacOSImmediateUpdateUserDriver::Choice;

// The driver between a session and the window, with the updater's side answered by the test.
struct DriverBench {
  DriverBench()
      : window(std::make_shared<update_testing::RecordingStandardUpdateUserDriver>()),
        driver(window, {.choose = [this](const FoundUpdateItem&) { return choice; },
                        .failed = [this](const UpdateEngineError& error) {
                          failures.push_back(error.code);
                          driver.isPerformingImmediateUpdate = false;  // as the updater does
                        },
                        .immediateUpdateRejected = [this](const FoundUpdateItem& item) {
                          rejected.push_back(item.release.build);
                        }}) {}

  // A reply that records what it was answered with.
  UpdateChoiceReply reply(std::optional<int>& into) {
    return [&into](int answer) { into = answer; };
  }

  std::shared_ptr<update_testing::RecordingStandardUpdateUserDriver> window;
  Choice choice = Choice::prepare;
  std::vector<std::int64_t> failures;
  std::vector<std::string> rejected;
  MacOSImmediateUpdateUserDriver driver;
};

const FoundUpdateItem kItem{.release = {.displayVersion = "1.101", .build = "101", .enclosure = {}}};

TEST(ImmediateUpdateUserDriver, TheSessionsRequestsAreShownOnlyInImmediateMode) {
  for (const bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "immediate" : "background");
    DriverBench bench;
    bench.driver.isPerformingImmediateUpdate = immediate;
    bench.driver.userInitiatedCheckStarted([] {});
    bench.driver.downloadStarted([] {});
    bench.driver.downloadExpectedContentLength(2048);
    bench.driver.downloadReceivedData(2048);
    bench.driver.extractionStarted();
    bench.driver.extractionProgress(0.5);
    bench.driver.installing(false);
    bool acknowledged = false;
    bench.driver.installedAndRelaunched(true, [&] { acknowledged = true; });
    const std::vector<std::string> always{"installing", "installed"};
    const std::vector<std::string> shown{"check", "download", "expected 2048", "received 2048",
                                         "extracting", "extracted 50", "installing", "installed"};
    EXPECT_EQ(bench.window->shown, immediate ? shown : always);
    EXPECT_TRUE(acknowledged);
    EXPECT_FALSE(bench.driver.isPerformingImmediateUpdate) << "installed and relaunched ends immediate mode";
  }
}

TEST(ImmediateUpdateUserDriver, TheModeBeforeFailedDecidesWhetherTheErrorIsShown) {
  for (const bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "immediate" : "background");
    DriverBench bench;
    bench.driver.isPerformingImmediateUpdate = immediate;
    bool acknowledged = false;
    bench.driver.updaterError(UpdateEngineError::of(UpdateEngineError::kDownloadFailed, "gone"),
                              [&] { acknowledged = true; });
    EXPECT_EQ(bench.failures, std::vector<std::int64_t>{UpdateEngineError::kDownloadFailed});
    if (immediate) {
      // The window acknowledges once the person has read it.
      EXPECT_EQ(bench.window->shown, std::vector<std::string>{"error 2001"});
      EXPECT_FALSE(acknowledged);
      bench.window->errorAcknowledgement();
    } else {
      EXPECT_TRUE(bench.window->shown.empty());
    }
    EXPECT_TRUE(acknowledged);
  }
}

TEST(ImmediateUpdateUserDriver, AFoundUpdateIsAnsweredByTheUpdatersChoice) {
  struct Row {
    Choice choice;
    int stage;
    std::optional<int> answered;
    bool held;
    bool immediate;
  };
  for (const Row& row : std::vector<Row>{{Choice::install, 0, 1, false, true},
                                         {Choice::install, 2, 1, false, true},
                                         {Choice::prepare, 0, 1, false, false},
                                         {Choice::prepare, 2, std::nullopt, true, false},
                                         {Choice::discard, 0, 0, false, false},
                                         {Choice::deferUpdate, 2, 2, false, false}}) {
    SCOPED_TRACE(static_cast<int>(row.choice) * 10 + row.stage);
    DriverBench bench;
    bench.choice = row.choice;
    std::optional<int> answered;
    bench.driver.updateFound(kItem, {.stage = row.stage}, bench.reply(answered));
    EXPECT_EQ(answered, row.answered);
    EXPECT_EQ(bench.driver.holdsReply(), row.held);
    EXPECT_EQ(bench.driver.isPerformingImmediateUpdate, row.immediate);
    EXPECT_TRUE(bench.driver.hasActiveUpdate());
  }
}

TEST(ImmediateUpdateUserDriver, AnInformationOnlyUpdateIsLeftForLaterAndNeverShown) {
  DriverBench bench;
  bench.driver.isPerformingImmediateUpdate = true;
  bench.choice = Choice::install;
  std::optional<int> answered;
  FoundUpdateItem informational = kItem;
  informational.informationOnly = true;
  bench.driver.updateFound(informational, {}, bench.reply(answered));
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(bench.rejected, std::vector<std::string>{"101"});
  EXPECT_FALSE(bench.driver.isPerformingImmediateUpdate);
  EXPECT_FALSE(bench.driver.hasActiveUpdate());
  EXPECT_TRUE(bench.window->shown.empty());
}

TEST(ImmediateUpdateUserDriver, AHeldReplyIsAnsweredByTheUpdaterOrDroppedUnanswered) {
  // Held at ready-to-install in the background: install answers 1, discard answers 0.
  {
    DriverBench bench;
    std::optional<int> found, ready;
    bench.driver.updateFound(kItem, {}, bench.reply(found));
    bench.driver.readyToInstall(bench.reply(ready));
    EXPECT_FALSE(ready.has_value());
    EXPECT_TRUE(bench.driver.performImmediateUpdate());
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(bench.driver.isPerformingImmediateUpdate);
  }
  {
    DriverBench bench;
    std::optional<int> found, ready;
    bench.driver.updateFound(kItem, {.stage = UpdateFoundState::kStaged}, bench.reply(found));
    EXPECT_FALSE(found.has_value());
    EXPECT_TRUE(bench.driver.discardActiveUpdate());
    EXPECT_EQ(found, 0);
    // Marked to be dropped: a later ready request is refused even in immediate mode.
    bench.driver.isPerformingImmediateUpdate = true;
    bench.driver.readyToInstall(bench.reply(ready));
    EXPECT_EQ(ready, 0);
  }
  // Dropped unanswered by a newer reply, by dismissal and by installed-and-relaunched.
  for (int ending = 0; ending < 3; ++ending) {
    SCOPED_TRACE(ending);
    DriverBench bench;
    std::optional<int> found, first, second;
    bench.driver.updateFound(kItem, {}, bench.reply(found));
    bench.driver.readyToInstall(bench.reply(first));
    if (ending == 0) bench.driver.readyToInstall(bench.reply(second));
    if (ending == 1) bench.driver.dismissInstallation();
    if (ending == 2) bench.driver.installedAndRelaunched(true, [] {});
    EXPECT_EQ(bench.driver.holdsReply(), ending == 0);
    bench.driver.performImmediateUpdate();
    EXPECT_FALSE(first.has_value());
    EXPECT_EQ(second, ending == 0 ? std::optional<int>(1) : std::nullopt);
  }
}

TEST(ImmediateUpdateUserDriver, TakingOverADownloadShowsItAndDiscardingCancelsItUntilTheUnpackingStarts) {
  DriverBench bench;
  EXPECT_FALSE(bench.driver.performImmediateUpdate()) << "nothing found, downloading or held";
  EXPECT_FALSE(bench.driver.discardActiveUpdate());
  bench.driver.isPerformingImmediateUpdate = false;

  std::optional<int> found;
  int cancels = 0;
  bench.driver.updateFound(kItem, {}, bench.reply(found));
  bench.driver.downloadStarted([&] { ++cancels; });
  EXPECT_TRUE(bench.window->shown.empty());
  EXPECT_TRUE(bench.driver.performImmediateUpdate()) << "the session still works on it";
  EXPECT_EQ(bench.window->shown, std::vector<std::string>{"download"});
  bench.driver.downloadReceivedData(10);
  EXPECT_EQ(bench.window->shown.back(), "received 10");

  EXPECT_TRUE(bench.driver.discardActiveUpdate());
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(bench.driver.isPerformingImmediateUpdate);

  // Once the unpacking started there is no download left to cancel.
  DriverBench late;
  late.driver.updateFound(kItem, {}, late.reply(found));
  late.driver.downloadStarted([&] { ++cancels; });
  late.driver.extractionStarted();
  EXPECT_TRUE(late.driver.discardActiveUpdate());
  EXPECT_EQ(cancels, 1);

  // Dismissal forgets the update: nothing is active any more.
  late.driver.dismissInstallation();
  EXPECT_FALSE(late.driver.hasActiveUpdate());
  EXPECT_FALSE(late.driver.discardActiveUpdate());
  EXPECT_EQ(late.window->shown.back(), "dismissed");
}

}  // namespace
}  // namespace wayfern
