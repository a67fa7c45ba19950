// End to end on a display of the test's own against the desktop target program, through the AT-SPI
// client: what kind of window its main window and its dialog are, and which standard controls they have;
// and against Debian programs, which controls openbox allows on the frames it draws, and which a GTK 4
// window that draws its own frame offers, and what stands for the buttons of a GTK 3 header bar.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/text/case_name.hpp"
#include "platform/accessibility/atspi/x11_window_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
// None of this process's windows is asked about here.
class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

// For failure messages: the controls, or which other case it is.
std::string describe(const WindowStandardControlClassificationOutcome& outcome) {
  using Outcome = WindowStandardControlClassificationOutcome;
  if (const auto* found = std::get_if<Outcome::controls>(&outcome.value)) {
    std::string text = "controls {";
    for (const auto control : found->present) text += " " + std::string(foundation::caseName(control));
    return text + " }";
  }
  return std::holds_alternative<Outcome::unavailable>(outcome.value) ? "unavailable" : "notAccessibilityTopLevelWindow";
}

// The functions a Motif client asks its window manager for (_MOTIF_WM_HINTS); without the "all" bit,
// each one missing is withheld (openbox withholds resizing and maximising, never closing).
enum MotifFunction : std::uint32_t { motifMove = 4, motifClose = 32 };

xcb_atom_t atomNamed(platform::XcbConnection& connection, std::string_view name) {
  auto interned = connection.reply<xcb_intern_atom_reply_t>(
      xcb_intern_atom(connection.raw(), 0, static_cast<std::uint16_t>(name.size()), name.data()),
      std::chrono::steady_clock::now() + kWaitLimit);
  EXPECT_TRUE(interned) << "cannot intern " << name;
  return interned ? (*interned)->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// What a client, or a window manager, sets on a window: 32-bit values of the named type.
void setProperty(platform::XcbConnection& connection, std::uint32_t window, std::string_view name,
                 std::string_view type, const std::vector<std::uint32_t>& values) {
  xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, window, atomNamed(connection, name),
                      atomNamed(connection, type), 32, static_cast<std::uint32_t>(values.size()), values.data());
  xcb_flush(connection.raw());
}

std::vector<std::uint32_t> atomsNamed(platform::XcbConnection& connection, const std::vector<std::string>& names) {
  std::vector<std::uint32_t> atoms;
  for (const auto& name : names) atoms.push_back(atomNamed(connection, name));
  return atoms;
}

class WindowClassificationX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    const WindowClassificationDependencies dependencies{io.get_executor(), io.get_executor(), accessibility(),
                                                        ownWindows, lanes()(), ::getpid()};
    occlusion = std::make_unique<AXWindowOcclusionClassificationSource>(dependencies, clock);
    controls = std::make_unique<AXWindowStandardControlClassificationSource>(dependencies, desktop());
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
  EXPECT_EQ(describe(answered(controls->classify(main)).outcome),
            describe(X11Outcome::controls{{X11Control::close, X11Control::minimize, X11Control::zoom}}));

  const auto opened = target->command("dialog main confirm");
  ASSERT_TRUE(opened && opened->starts_with("ok opened confirm ")) << opened.value_or("no answer");
  const WindowIdentity dialog{static_cast<std::uint32_t>(std::stoul(opened->substr(18))), target->processID()};
  ASSERT_TRUE(runUntil([&] { return answered(occlusion->classify(dialog)) == X11Occlusion(X11Occlusion::dialog{}); },
                       std::chrono::seconds(15)));
  const auto dialogControls = answered(controls->classify(dialog));
  EXPECT_EQ(dialogControls.identity, dialog);
  // Openbox draws the target's frames (GTK 4 asks for them in _MOTIF_WM_HINTS here), and its title
  // bar over the modal dialog has all three buttons.
  EXPECT_EQ(describe(dialogControls.outcome),
            describe(X11Outcome::controls{{X11Control::close, X11Control::minimize, X11Control::zoom}}));

  // A window number the application does not have is no top-level window of it.
  const WindowIdentity missing{*mainWindow + 0x100000, target->processID()};
  EXPECT_EQ(answered(controls->classify(missing)).outcome, X11Outcome(X11Outcome::notAccessibilityTopLevelWindow{}));
  EXPECT_EQ(answered(occlusion->classify(missing)),
            X11Occlusion(X11Occlusion::unavailable{AccessibilityObservationFailure::targetElementMissing{missing}}));
}

TEST_F(WindowClassificationX11Test, AWindowHasTheControlsOfWhicheverDrawsItsFrame) {
  using Outcome = WindowStandardControlClassificationOutcome;
  using Control = WindowStandardControl;
  struct Case {
    std::string name;
    std::string program;
    std::vector<std::string> arguments;
    // What the client asks for once its window shows: its type, the Motif functions it wants.
    std::optional<std::string> windowType;
    std::optional<std::uint32_t> functions;
    // The actions a window manager that withholds closing would allow, set in place of openbox's.
    std::optional<std::vector<std::string>> allowedActions;
    std::set<Control> controls;
    // Where they were read: the window manager's frame, or the toolkit's own through its element.
    WindowEvidenceSource source = WindowEvidenceSource::windowServer;
  };
  const std::set<Control> all{Control::close, Control::minimize, Control::zoom};
  const std::vector<Case> cases{
      {"a GTK 3 dialog", "/usr/bin/zenity", {"--text-info", "--title=Framed GTK 3"}, {}, {}, {}, all},
      // Not resizable, so openbox does not maximise it; it may still go full screen.
      {"a GTK 3 dialog of a fixed size", "/usr/bin/zenity", {"--info", "--text=Fixed", "--title=Fixed GTK 3"}, {}, {}, {},
       all},
      {"an Xt window", "/usr/bin/xlogo", {}, {}, {}, {}, all},
      // Openbox neither maximises nor fills the screen with a utility window that may not be resized.
      {"an Xt utility window that may only be closed and moved", "/usr/bin/xlogo", {}, "_NET_WM_WINDOW_TYPE_UTILITY",
       motifClose | motifMove, {}, {Control::close, Control::minimize}},
      {"an Xt window its window manager does not let close", "/usr/bin/xlogo", {}, {}, {},
       std::vector<std::string>{"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                "_NET_WM_ACTION_MAXIMIZE_VERT"},
       {Control::minimize, Control::zoom}},
      // A GTK 4 window that draws its own frame: openbox draws none, and its element offers the controls.
      {"a GTK 4 window with a frame of its own", "/usr/bin/gnome-text-editor", {"--standalone"}, {}, {}, {}, all,
       WindowEvidenceSource::accessibility},
      // GTK 3's header bars name none of their buttons as the window's controls: openbox's allowed
      // actions stand for them.
      {"a GTK 3 editor with a header bar", "/usr/bin/gedit", {"--standalone"}, {}, {}, {}, all},
  };
  auto directory = platform::X11WindowDirectory::open(session().displayName(), std::chrono::seconds(2));
  ASSERT_TRUE(directory) << directory.error();
  auto connection = platform::XcbConnection::open(session().displayName());
  ASSERT_TRUE(connection) << connection.error().describe();
  std::vector<platform::ChildProcess> applications;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Its standard error stays open: an Xt program that warns into a closed pipe ends.
    auto started = platform::ChildProcess::spawn(platform::ExecutableFile(testCase.program), testCase.arguments,
                                                 session().clientEnvironment(), platform::ProcessGroup::own);
    ASSERT_TRUE(started) << testCase.program << ": " << started.error().describe();
    const auto processID = started->processID();
    applications.push_back(std::move(*started));
    std::optional<std::uint32_t> window;
    ASSERT_TRUE(runUntil(
        [&] {
          const auto windows = (*directory)->windowsOf(processID);
          if (windows && !windows->empty()) window = windows->front().window;
          return window.has_value();
        },
        std::chrono::seconds(30)))
        << testCase.program << "'s window never showed";
    if (testCase.windowType) {
      setProperty(**connection, *window, "_NET_WM_WINDOW_TYPE", "ATOM", atomsNamed(**connection, {*testCase.windowType}));
    }
    if (testCase.functions) {
      // Flags (functions given), functions, decorations, input mode, status.
      setProperty(**connection, *window, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", {1, *testCase.functions, 0, 0, 0});
    }
    if (testCase.allowedActions) {
      // Once openbox has framed it, so that openbox's own list does not replace this one.
      ASSERT_TRUE(runUntil(
          [&] {
            const auto frame = desktop().frameOfWindow(*window);
            return frame && frame->controls;
          },
          std::chrono::seconds(15)));
      setProperty(**connection, *window, "_NET_WM_ALLOWED_ACTIONS", "ATOM", atomsNamed(**connection, *testCase.allowedActions));
    }
    const WindowIdentity identity{*window, processID};
    const Outcome expected{Outcome::controls{testCase.controls}};
    // The window manager frames the window, and takes in its hints, a little after it maps.
    runUntil([&] { return answered(controls->classify(identity)).outcome == expected; }, kWaitLimit);
    const auto classification = answered(controls->classify(identity));
    EXPECT_EQ(describe(classification.outcome), describe(expected));
    EXPECT_EQ(classification.evidence.source, testCase.source);
  }
}

}  // namespace
}  // namespace wayfern
