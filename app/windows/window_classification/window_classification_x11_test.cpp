// End to end on a display of the test's own against the desktop target program, through the AT-SPI
// client: what kind of window its main window and its dialog are, and which standard controls they have.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <set>

#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern {
namespace {

// None of this process's windows is asked about here.
class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

class WindowClassificationX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    const WindowClassificationDependencies dependencies{io.get_executor(), io.get_executor(), accessibility(),
                                                        ownWindows, lanes()(), ::getpid()};
    occlusion = std::make_unique<AXWindowOcclusionClassificationSource>(dependencies, clock);
    controls = std::make_unique<AXWindowStandardControlClassificationSource>(dependencies);
  }
  void TearDown() override {
    occlusion.reset();
    controls.reset();
    if (HasFailure()) std::cerr << logs();
  }

  foundation::SystemClock clock;
  NoOwnWindows ownWindows;
  std::unique_ptr<AXWindowOcclusionClassificationSource> occlusion;
  std::unique_ptr<AXWindowStandardControlClassificationSource> controls;
};

TEST_F(WindowClassificationX11Test, TheMainWindowIsOrdinaryItsDialogADialogAndEachHasItsControls) {
  using X11Occlusion = WindowOcclusionClassification;
  using X11Outcome = WindowStandardControlClassificationOutcome;
  using X11Control = WindowStandardControl;
  auto& target = startTarget();
  const auto mainWindow = target->openWindow("main", "Target main");
  ASSERT_TRUE(mainWindow) << mainWindow.error();
  const WindowIdentity main{*mainWindow, target->processID()};
  // The window shows in the accessibility tree a little after it maps; until then it is not found.
  ASSERT_TRUE(runUntil([&] { return answered(occlusion->classify(main)) == X11Occlusion(X11Occlusion::ordinaryWindow{}); },
                       std::chrono::seconds(15)));
  EXPECT_EQ(answered(controls->classify(main)).outcome,
            X11Outcome(X11Outcome::controls{{X11Control::close, X11Control::minimize, X11Control::zoom}}));

  const auto opened = target->command("dialog main confirm");
  ASSERT_TRUE(opened && opened->starts_with("ok opened confirm ")) << opened.value_or("no answer");
  const WindowIdentity dialog{static_cast<std::uint32_t>(std::stoul(opened->substr(18))), target->processID()};
  ASSERT_TRUE(runUntil([&] { return answered(occlusion->classify(dialog)) == X11Occlusion(X11Occlusion::dialog{}); },
                       std::chrono::seconds(15)));
  const auto dialogControls = answered(controls->classify(dialog));
  EXPECT_EQ(dialogControls.identity, dialog);
  // The target's modal dialog offers only to be closed.
  EXPECT_EQ(dialogControls.outcome, X11Outcome(X11Outcome::controls{{X11Control::close}}));

  // A window number the application does not have is no top-level window of it.
  const WindowIdentity missing{*mainWindow + 0x100000, target->processID()};
  EXPECT_EQ(answered(controls->classify(missing)).outcome, X11Outcome(X11Outcome::notAccessibilityTopLevelWindow{}));
  EXPECT_EQ(answered(occlusion->classify(missing)),
            X11Occlusion(X11Occlusion::unavailable{AccessibilityObservationFailure::targetElementMissing{missing}}));
}

}  // namespace
}  // namespace wayfern
