// End to end on a display of the test's own: the policy over the window model's real X11 readers (window
// order, screens, pointer) and the source of standard controls, against the desktop target program, a Debian
// program the window manager frames (zenity) and one that frames itself (gnome-text-editor), hung.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/eligibility_expectations.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_owned_window_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/window_server_managed_display_source.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"

namespace wayfern {
namespace mascot_window_eligibility_x11_test {

using Reason = MascotWindowIneligibilityReason;
using Decision = MascotWindowEligibilityDecision;
using testing::confirmedWindow;

// None of this process's windows is on the desktop.
class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

// The desktop as each reader takes it; the session keeps it alive.
template <class Interface>
std::shared_ptr<Interface> borrowed(Interface& desktop) {
  return std::shared_ptr<Interface>(std::shared_ptr<void>(), &desktop);
}

class MascotWindowEligibilityX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    const WindowClassificationDependencies dependencies{io.get_executor(), io.get_executor(), accessibility(),
                                                        ownWindows, lanes()(), ::getpid()};
    auto resolver = MascotFullscreenWindowFrameResolver::create(1.0);
    ASSERT_TRUE(resolver);
    order_.emplace(io.get_executor(), lanes()(), sharedDesktop(), clock);
    policy_.emplace(
        MascotWindowEligibilityConfiguration{{}, ::getpid(), 0, 36.0 / 0.13, *resolver},
        MascotWindowEligibilitySources{
            std::make_shared<testing::WindowServerManagedDisplaySource>(borrowed<platform::WindowServerConnection>(desktop())),
            std::make_shared<ScreenDesktopTopologyProvider>(borrowed<platform::DisplayScreens>(desktop())),
            std::make_shared<NSEventPointerLocationSource>(borrowed<platform::PointerMonitor>(desktop())),
            std::make_shared<AXWindowStandardControlClassificationSource>(dependencies, desktop()),
            std::make_shared<testing::ScriptedOwnedWindowSource>(::getpid()), clock});
  }
  void TearDown() override {
    // A stopped program would hold the accessibility calls still under way past the session's end.
    if (hung_ != 0) ::kill(hung_, SIGCONT);
    policy_.reset();
    order_.reset();
    if (HasFailure()) std::cerr << logs();
  }

  OnScreenWindowOrderSnapshot currentOrder() {
    auto snapshot = answered(order_->queryOnScreenOrder(std::chrono::nanoseconds(1), true));
    EXPECT_TRUE(snapshot) << "the window list was refused";
    return snapshot.value_or(OnScreenWindowOrderSnapshot{});
  }

  // The process's decision once the accessibility tree has answered for its windows (a window shows
  // there a little after it maps); asked afresh each time.
  Decision answeredDecision(std::int32_t processID) {
    std::optional<Decision> decision;
    const bool treeAnswered = runUntil(
        [&] {
          policy_->resetClassificationScope();
          auto decided = answered(policy_->frontmostApplicationDecision(processID, currentOrder()));
          EXPECT_TRUE(decided) << "the decision failed";
          if (!decided) return true;
          decision.emplace(std::move(*decided));
          if (confirmedWindow(*decision)) return true;
          const auto& entries = policy_->classificationCache().entries();
          return std::ranges::any_of(entries, [&](const auto& entry) {
            return entry.first.processID == processID &&
                   std::holds_alternative<WindowStandardControlClassificationOutcome::controls>(
                       entry.second.classification.outcome.value);
          });
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(treeAnswered) << "the accessibility tree never answered for the windows of " << processID;
    return std::move(*decision);
  }

  std::unique_ptr<platform::testing::RealApplication> startProgram(const char* path, std::vector<std::string> arguments) {
    auto program = platform::testing::RealApplication::start(session(), path, std::move(arguments));
    if (!program) {
      ADD_FAILURE() << program.error();
      return nullptr;
    }
    return std::move(*program);
  }
  // GTK 3: the window manager draws its frame and lists the controls it allows there.
  std::unique_ptr<platform::testing::RealApplication> startZenity() {
    return startProgram("/usr/bin/zenity", {"--info", "--width=600", "--text=Another application's window"});
  }
  // GTK 4 drawing its own frame: only the program itself can say which controls it offers.
  std::unique_ptr<platform::testing::RealApplication> startSelfFramedEditor() {
    return startProgram("/usr/bin/gnome-text-editor", {"--standalone"});
  }

  foundation::SystemClock clock;
  NoOwnWindows ownWindows;
  std::optional<CGWindowOrderQuery> order_;
  std::optional<MascotWindowEligibilityPolicy> policy_;
  pid_t hung_ = 0;
};

TEST_F(MascotWindowEligibilityX11Test, TheTargetsWindowAndADebianProgramsCarryTheMascotASmallOneDoesNot) {
  auto& target = startTarget();
  const auto mainWindow = target->openWindow("main", "Target main");
  ASSERT_TRUE(mainWindow) << mainWindow.error();
  const auto smallWindow = target->openWindow("small", "Target small", true);
  ASSERT_TRUE(smallWindow) << smallWindow.error();
  const auto zenity = startZenity();
  ASSERT_TRUE(zenity);

  const auto targetDecision = answeredDecision(target->processID());
  EXPECT_EQ(confirmedWindow(targetDecision), (WindowIdentity{*mainWindow, target->processID()}));
  // The window manager frames the program's window with its close, minimise and maximise controls.
  EXPECT_TRUE(confirmedWindow(answeredDecision(zenity->processID())));

  // The small window is in front of the main one and too narrow.
  const auto snapshot = currentOrder();
  const auto scanned = answered(policy_->scan(snapshot.candidates, snapshot));
  ASSERT_TRUE(scanned);
  bool smallRejected = false;
  for (const auto& rejection : scanned->rejections) {
    if (rejection.identity.windowID != *smallWindow) continue;
    smallRejected = std::holds_alternative<Reason::narrowerThanLayoutMinimum>(rejection.reason.value);
  }
  EXPECT_TRUE(smallRejected) << "the small window was not rejected for its width";

  // One display holds the pointer: the frontmost eligible window of the desktop wins it.
  const auto visual = answered(policy_->visualFrontmostScan(snapshot));
  ASSERT_TRUE(visual);
  ASSERT_TRUE(scanned->candidate);
  EXPECT_EQ(confirmedWindow(*visual), scanned->candidate->orderingCandidate.identity);
}

TEST_F(MascotWindowEligibilityX11Test, AHungProgramIsUnavailableWithinTheDeadlineAndTheWindowBehindItWins) {
  auto& target = startTarget();
  const auto mainWindow = target->openWindow("main", "Target main");
  ASSERT_TRUE(mainWindow) << mainWindow.error();
  // A program whose frame the window manager draws stays eligible while hung (the server answers for
  // it); one that draws its own frame can only answer itself.
  const auto editor = startSelfFramedEditor();
  ASSERT_TRUE(editor);
  answeredDecision(editor->processID());
  ASSERT_EQ(::kill(editor->processID(), SIGSTOP), 0);
  hung_ = editor->processID();
  // A fresh scope: the target's controls are learnt again, the hung program's window is asked again.
  ASSERT_TRUE(confirmedWindow(answeredDecision(target->processID())));
  const auto began = std::chrono::steady_clock::now();
  const auto hungDecision = answered(policy_->frontmostApplicationDecision(editor->processID(), currentOrder()));
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_TRUE(hungDecision);
  const auto* none = std::get_if<Decision::frontmostApplicationHasNoEligibleWindow>(&hungDecision->value);
  ASSERT_NE(none, nullptr) << "the hung program's window was confirmed";
  ASSERT_EQ(none->rejections.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Reason::standardWindowControlClassificationUnavailable>(none->rejections[0].reason.value));
  // Bounded by the accessibility calls' own time-out, and by the policy's deadline behind it.
  EXPECT_LT(took, std::chrono::seconds(4));

  // The desktop's frontmost eligible window is now the target's, behind the hung one.
  const auto snapshot = currentOrder();
  const auto visual = answered(policy_->visualFrontmostScan(snapshot));
  ASSERT_TRUE(visual);
  EXPECT_EQ(confirmedWindow(*visual), (WindowIdentity{*mainWindow, target->processID()}));
}

}  // namespace mascot_window_eligibility_x11_test
}  // namespace wayfern
