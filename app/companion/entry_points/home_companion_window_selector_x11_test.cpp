// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the selector over
// the real on-screen order, screens and standard-control classification, with windows of the desktop
// target program and of mousepad, a Debian editor whose frame the window manager draws.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/entry_points/home_companion_window_selector.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"

namespace wayfern {
namespace home_companion_window_selector_x11_tests {

using Basic = HomeCompanionWindowBasicIneligibilityReason;
using Reason = HomeCompanionWindowIneligibilityReason;

// None of this process's windows is on the desktop.
class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

template <class Interface>
std::shared_ptr<Interface> borrowed(Interface& desktop) {
  return std::shared_ptr<Interface>(std::shared_ptr<void>(), &desktop);
}

class HomeCompanionWindowSelectorX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    order_ = std::make_shared<CGWindowOrderQuery>(io.get_executor(), lanes()(), sharedDesktop(), clock_);
    topology_ = std::make_shared<ScreenDesktopTopologyProvider>(borrowed<platform::DisplayScreens>(desktop()));
    const WindowClassificationDependencies dependencies{io.get_executor(), io.get_executor(), accessibility(),
                                                        ownWindows_,       lanes()(),         ::getpid()};
    controls_ = std::make_shared<AXWindowStandardControlClassificationSource>(dependencies, desktop());
  }
  void TearDown() override {
    // A stopped program would hold the accessibility calls still under way past the session's end.
    if (hung_ != 0) ::kill(hung_, SIGCONT);
    if (HasFailure()) std::cerr << logs();
  }

  HomeCompanionWindowSelectionResult select(std::int32_t ownedProcessID) {
    const HomeCompanionWindowSelector selector(order_, topology_, controls_, {ownedProcessID, 320});
    return answered(selector.selectWindow());
  }
  // The selection once it names `window`: windows map, stack and join the accessibility tree in their
  // own time, so it is asked afresh until then.
  std::optional<HomeCompanionWindowSelection> selectionOf(WindowIdentity window, std::int32_t ownedProcessID) {
    std::optional<HomeCompanionWindowSelection> chosen;
    HomeCompanionWindowSelectionResult last =
        std::unexpected(HomeCompanionWindowSelectionFailure::noEligibleExternalWindow({}));
    const bool named = runUntil(
        [&] {
          last = select(ownedProcessID);
          if (last && last->identity == window) chosen = *last;
          return chosen.has_value();
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(named) << "the selector never chose window " << window.windowID << "; last: "
                       << (last ? "window " + std::to_string(last->identity.windowID)
                                : std::string(last.error().code()));
    return chosen;
  }
  static std::optional<Reason> rejectionOf(const HomeCompanionWindowSelection& selection, std::uint32_t windowID) {
    for (const auto& rejection : selection.precedingRejections) {
      if (rejection.identity.windowID == windowID) return rejection.reason;
    }
    return std::nullopt;
  }

  foundation::SystemClock clock_;
  NoOwnWindows ownWindows_;
  std::shared_ptr<CGWindowOrderQuery> order_;
  std::shared_ptr<ScreenDesktopTopologyProvider> topology_;
  std::shared_ptr<AXWindowStandardControlClassificationSource> controls_;
  pid_t hung_ = 0;
};

TEST_F(HomeCompanionWindowSelectorX11Test, TheFrontmostWideWindowOfAnotherApplicationIsChosen) {
  auto& target = startTarget();
  const auto targetProcess = static_cast<std::int32_t>(target->processID());
  const auto mainWindow = target->openWindow("main", "Target main");
  ASSERT_TRUE(mainWindow) << mainWindow.error();
  const WindowIdentity targetWindow{*mainWindow, targetProcess};
  ASSERT_TRUE(selectionOf(targetWindow, ::getpid()));

  // mousepad opens in front: the window manager frames it with its controls.
  auto editor = platform::testing::RealApplication::start(session(), "/usr/bin/mousepad", {});
  ASSERT_TRUE(editor) << editor.error();
  const auto editorProcess = (*editor)->processID();
  std::optional<WindowIdentity> editorWindow;
  ASSERT_TRUE(runUntil(
      [&] {
        const auto chosen = select(::getpid());
        if (chosen && chosen->identity.processID == editorProcess) editorWindow = chosen->identity;
        return editorWindow.has_value();
      },
      std::chrono::seconds(30)))
      << "mousepad's window was never chosen";

  // A narrow window of the target in front of mousepad's is passed over for its width.
  const auto smallWindow = target->openWindow("small", "Target small", true);
  ASSERT_TRUE(smallWindow) << smallWindow.error();
  ASSERT_TRUE(target->expectOk("raise small"));
  std::optional<Reason> smallRejection;
  ASSERT_TRUE(runUntil(
      [&] {
        const auto chosen = select(::getpid());
        if (chosen && chosen->identity == *editorWindow) smallRejection = rejectionOf(*chosen, *smallWindow);
        return smallRejection.has_value();
      },
      std::chrono::seconds(30)))
      << "the small window never stood in front of mousepad's";
  const auto* basic = std::get_if<Reason::basic>(&smallRejection->value);
  ASSERT_NE(basic, nullptr);
  const auto* narrow = std::get_if<Basic::narrowerThanMinimum>(&basic->reason.value);
  ASSERT_NE(narrow, nullptr);
  EXPECT_LT(narrow->actual, 320);
  EXPECT_EQ(narrow->minimum, 320);

  // Raised, the target's main window is chosen, its controls read through the accessibility tree.
  ASSERT_TRUE(target->expectOk("raise main"));
  const auto front = selectionOf(targetWindow, ::getpid());
  ASSERT_TRUE(front);
  // Only windows a cheap check refuses may stand in front of it (a narrow one of the programs').
  for (const auto& rejection : front->precedingRejections) {
    EXPECT_TRUE(std::holds_alternative<Reason::basic>(rejection.reason.value))
        << "window " << rejection.identity.windowID;
  }
  EXPECT_FALSE(rejectionOf(*front, editorWindow->windowID)) << "mousepad's window is still in front";

  // When the target's process is this application's, its windows are passed over first of all.
  const auto owned = selectionOf(*editorWindow, targetProcess);
  ASSERT_TRUE(owned);
  ASSERT_TRUE(rejectionOf(*owned, *mainWindow));
  EXPECT_EQ(*rejectionOf(*owned, *mainWindow), Reason(Reason::basic{Basic::ownedProcess{targetProcess}}));
}

TEST_F(HomeCompanionWindowSelectorX11Test, AHungProgramInFrontIsPassedOverWithinTheAccessibilityDeadline) {
  auto& target = startTarget();
  const auto mainWindow = target->openWindow("main", "Target main");
  ASSERT_TRUE(mainWindow) << mainWindow.error();
  const WindowIdentity targetWindow{*mainWindow, static_cast<std::int32_t>(target->processID())};

  // GTK 4 drawing its own frame: only the program itself can say which controls it offers.
  auto editor = platform::testing::RealApplication::start(session(), "/usr/bin/gnome-text-editor", {"--standalone"});
  ASSERT_TRUE(editor) << editor.error();
  const auto editorProcess = (*editor)->processID();
  ASSERT_TRUE(runUntil(
      [&] {
        const auto chosen = select(::getpid());
        return chosen && chosen->identity.processID == editorProcess;
      },
      std::chrono::seconds(30)))
      << "the editor's window was never chosen";

  ASSERT_EQ(::kill(editorProcess, SIGSTOP), 0);
  hung_ = editorProcess;
  const auto began = std::chrono::steady_clock::now();
  const auto chosen = select(::getpid());
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_TRUE(chosen) << chosen.error().code();
  EXPECT_EQ(chosen->identity, targetWindow) << "the window behind the hung one";
  bool passedOver = false;
  for (const auto& rejection : chosen->precedingRejections) {
    if (rejection.identity.processID != editorProcess) continue;
    passedOver = std::holds_alternative<Reason::standardWindowControlClassificationUnavailable>(rejection.reason.value);
  }
  EXPECT_TRUE(passedOver) << "the hung program's window was not passed over as unanswered";
  // Bounded by the accessibility client's messaging time-out (2 s), so the home open never hangs on it.
  EXPECT_LT(took, std::chrono::seconds(4));
}

}  // namespace home_companion_window_selector_x11_tests
}  // namespace wayfern
