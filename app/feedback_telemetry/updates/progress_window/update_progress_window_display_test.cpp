// The update progress window under a virtual display, driven by the user driver in immediate mode as the
// session drives it: the download's progress and its Cancel, the unpacking, an error held until OK, the
// restart notice, and the dismissal that hides it. With CT_SCREENSHOT_DIR set, its faces are saved.
#include "app/feedback_telemetry/updates/progress_window/update_progress_window.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/feedback_telemetry/updates/user_driver/macos_immediate_update_user_driver.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using platform::testing::runMainLoopUntil;

void settle() {
  for (int i = 0; i < 30; ++i) g_main_context_iteration(nullptr, FALSE);
}

class UpdateProgressWindowTest : public ::testing::Test {
 protected:
  UpdateProgressWindowTest() {
    gtk_init();
    driver.isPerformingImmediateUpdate = true;
  }

  std::shared_ptr<UpdateProgressWindow> window = std::make_shared<UpdateProgressWindow>();
  MacOSImmediateUpdateUserDriver driver{
      window,
      {.choose = [](const FoundUpdateItem&) { return MacOSImmediateUpdateUserDriver::Choice::install; },
       .failed = [](const UpdateEngineError&) {},
       .immediateUpdateRejected = [](const FoundUpdateItem&) {}}};
};

TEST_F(UpdateProgressWindowTest, ShowsTheDownloadWithItsProgressAndCancelStopsIt) {
  int cancels = 0;
  driver.downloadStarted([&] { ++cancels; });
  driver.downloadExpectedContentLength(4'000'000);
  driver.downloadReceivedData(1'000'000);
  settle();
  ASSERT_NE(window->window(), nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(window->window()));
  EXPECT_EQ(window->status(), "Downloading the update…");
  EXPECT_EQ(window->detail(), "1.0 MB of 4.0 MB");
  EXPECT_DOUBLE_EQ(window->fraction(), 0.25);
  platform::testing::saveWidgetPicture(window->window(), "update-progress-download.png");
  ASSERT_TRUE(gtk_widget_get_visible(window->cancelButton()));
  g_signal_emit_by_name(window->cancelButton(), "clicked");
  g_signal_emit_by_name(window->cancelButton(), "clicked");
  EXPECT_EQ(cancels, 1);

  driver.extractionStarted();
  driver.extractionProgress(0.5);
  EXPECT_EQ(window->status(), "Preparing the update…");
  EXPECT_FALSE(gtk_widget_get_visible(window->cancelButton())) << "the unpacking cannot be cancelled";
  EXPECT_DOUBLE_EQ(window->fraction(), 0.5);
  driver.dismissInstallation();
  EXPECT_FALSE(gtk_widget_get_visible(window->window()));
}

TEST_F(UpdateProgressWindowTest, AnErrorStaysUntilOKAndTheRestartNoticeEndsByItself) {
  bool acknowledged = false;
  driver.updaterError(UpdateEngineError::of(UpdateEngineError::kSwapFailed, "The running build was put back."),
                      [&] { acknowledged = true; });
  settle();
  EXPECT_EQ(window->status(), "The update could not be installed.");
  EXPECT_EQ(window->detail(), "The running build was put back.");
  EXPECT_FALSE(acknowledged);
  platform::testing::saveWidgetPicture(window->window(), "update-progress-error.png");
  ASSERT_TRUE(gtk_widget_get_visible(window->okButton()));
  g_signal_emit_by_name(window->okButton(), "clicked");
  EXPECT_TRUE(acknowledged);
  EXPECT_FALSE(gtk_widget_get_visible(window->window()));

  // Closed from the title bar, an error counts as read as well.
  int closedAcknowledgements = 0;
  driver.isPerformingImmediateUpdate = true;
  driver.updaterError(UpdateEngineError::of(UpdateEngineError::kDownloadFailed, "gone"),
                      [&] { ++closedAcknowledgements; });
  settle();
  gtk_window_close(GTK_WINDOW(window->window()));
  settle();
  EXPECT_EQ(closedAcknowledgements, 1);
  EXPECT_FALSE(gtk_widget_get_visible(window->window()));

  driver.isPerformingImmediateUpdate = true;
  driver.installing(false);
  EXPECT_EQ(window->status(), "Installing the update…");
  bool restarting = false;
  driver.installedAndRelaunched(true, [&] { restarting = true; });
  EXPECT_EQ(window->status(), "The update is installed. Corvane Talvo restarts now.");
  EXPECT_FALSE(restarting);
  EXPECT_TRUE(runMainLoopUntil([&] { return restarting; }, kWaitLimit));
}

}  // namespace
}  // namespace wayfern
