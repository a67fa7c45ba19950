// This application's own GTK windows, classified through the toolkit rather than the accessibility bus,
// under a display of the test's own.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "app/windows/window_classification/testing/simulated_window_manager_frames.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/gtk/gtk_own_windows.hpp"

namespace wayfern {
namespace {

std::uint32_t shownWindowNumber(GtkWindow* window) {
  gtk_window_present(window);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return static_cast<std::uint32_t>(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
}

TEST(OwnGtkWindowClassification, OurWindowsAreClassifiedFromGtkWithoutTheAccessibilityBus) {
  ASSERT_TRUE(gtk_init_check());
  GtkWindow* mainWindow = GTK_WINDOW(gtk_window_new());
  GtkWindow* dialog = GTK_WINDOW(gtk_window_new());
  gtk_window_set_transient_for(dialog, mainWindow);
  gtk_window_set_modal(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);
  const WindowIdentity mainIdentity{shownWindowNumber(mainWindow), ::getpid()};
  const WindowIdentity dialogIdentity{shownWindowNumber(dialog), ::getpid()};

  // The test's thread is GTK's main thread and runs the main executor too.
  boost::asio::io_context io;
  foundation::test_support::PollGuard pollGuard{io.get_executor()};
  foundation::VirtualClock clock;
  platform::SimulatedAccessibility accessibility;
  platform::GtkOwnWindows ownWindows;
  const WindowClassificationDependencies dependencies{
      io.get_executor(), io.get_executor(), accessibility, ownWindows,
      std::make_shared<testing::DeferredAccessibilityCallLane>(io.get_executor()), ::getpid()};
  AXWindowOcclusionClassificationSource occlusion(dependencies, clock);
  testing::SimulatedWindowManagerFrames frames;
  AXWindowStandardControlClassificationSource controls(dependencies, frames);
  const auto answered = [&](auto call) {
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(call));
    // Everything it waits for is in this process: a few turns of both loops end it.
    for (int turn = 0; turn < 100 && !foundation::test_support::isReady(answer); ++turn) {
      io.poll();
      g_main_context_iteration(nullptr, FALSE);
    }
    if (!foundation::test_support::isReady(answer)) {
      ADD_FAILURE() << "the classification did not end";
      std::abort();
    }
    return answer.get();
  };

  using OwnOcclusion = WindowOcclusionClassification;
  using OwnOutcome = WindowStandardControlClassificationOutcome;
  EXPECT_EQ(answered(occlusion.classify(mainIdentity)), OwnOcclusion(OwnOcclusion::ordinaryWindow{}));
  EXPECT_EQ(answered(occlusion.classify(dialogIdentity)), OwnOcclusion(OwnOcclusion::dialog{}));
  EXPECT_EQ(answered(controls.classify(mainIdentity)).outcome,
            OwnOutcome(OwnOutcome::controls{
                {WindowStandardControl::close, WindowStandardControl::minimize, WindowStandardControl::zoom}}));
  // A modal window cannot become the main one.
  EXPECT_EQ(answered(controls.classify(dialogIdentity)).outcome, OwnOutcome(OwnOutcome::notAccessibilityTopLevelWindow{}));

  gtk_window_destroy(dialog);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(answered(controls.classify(dialogIdentity)).outcome,
            OwnOutcome(OwnOutcome::unavailable{AccessibilityObservationFailure::targetElementMissing{dialogIdentity}}));
  EXPECT_EQ(accessibility.callCount(platform::SimulatedAccessibilityCall::copyAttributeValue), 0u);
  EXPECT_EQ(accessibility.callCount(platform::SimulatedAccessibilityCall::copyMultipleAttributeValues), 0u);
  gtk_window_destroy(mainWindow);
}

}  // namespace
}  // namespace wayfern
