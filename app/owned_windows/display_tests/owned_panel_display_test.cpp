// Our panels on a desktop of their own (Xvfb, openbox, the accessibility bus) beside the desktop target
// program as the other application: a normal panel directly above one of its windows, staying there
// as the window manager restacks, the levels as the server has them, and frames the server already has
// not sent again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "app/owned_windows/display_tests/bottom_desktop_panel.hpp"
#include "app/owned_windows/macos_attached_surface_frame_committer.hpp"
#include "app/owned_windows/owned_panel.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/overlay_desktop_test.hpp"

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/x11/gdkx.h>

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::ScreenFrame;

class OwnedPanelDisplayTest : public testing::OverlayDesktopTest {
 protected:
  void TearDown() override {
    panel_.reset();
    target_.reset();
    testing::pumpFor(100ms);
    if (HasFailure()) std::cerr << desktop_.session->logs();
  }

  testing::ServerView& server() { return *desktop_.server; }
  double screenHeight() { return server().screenHeight(); }

  std::uint32_t openTarget(const std::string& name) {
    const auto window = target_->openWindow(name, "Panel target " + name);
    EXPECT_TRUE(window) << (window ? "" : window.error());
    const std::uint32_t id = window ? *window : 0;
    EXPECT_TRUE(testing::pumpUntil([&] { return server().frameOf(id).has_value(); }));
    return id;
  }
  AppKitGlobalRect globalFrameOf(const ScreenFrame& frame) {
    return {{double(frame.x), screenHeight() - frame.y - frame.height, double(frame.width), double(frame.height)}};
  }
  OwnedPanel& makePanel(const ScreenFrame& frame, OwnedPanelLevel level = OwnedPanelLevel::floating) {
    panel_ = newPanel(frame, level);
    return *panel_;
  }
  std::unique_ptr<OwnedPanel> newPanel(const ScreenFrame& frame, OwnedPanelLevel level) {
    GtkWidget* content = gtk_label_new("Panel");
    OwnedPanelOptions options;
    options.level = level;
    options.frame = globalFrameOf(frame);
    options.content = content;
    options.topLeftReferenceMaxY = [this] { return screenHeight(); };
    auto panel = OwnedPanel::create(std::move(options));
    EXPECT_TRUE(panel) << (panel ? "" : panel.error());
    return panel ? std::move(*panel) : nullptr;
  }
  // The position among the root's children of the panel and of a target's frame are neighbours.
  bool panelDirectlyAbove(std::uint32_t window) {
    return server().stackingIndexOf(panel_->windowID()) == server().stackingIndexOf(window) + 1;
  }

  foundation::testing::TemporaryDirectory directory_;
  std::unique_ptr<OwnedPanel> panel_;
};

TEST_F(OwnedPanelDisplayTest, ANormalPanelStaysDirectlyAboveItsWindowAsTheWindowManagerRestacks) {
  const std::uint32_t first = openTarget("first");
  const std::uint32_t second = openTarget("second");
  const ScreenFrame requested{300, 200, 240, 180};
  OwnedPanel& panel = makePanel(requested);
  panel.orderFront();
  ASSERT_TRUE(panel.orderAbove(first));

  const OwnedPanelReading reading = panel.read();
  EXPECT_EQ(reading.level, 0);
  EXPECT_EQ(reading.windowBelow, server().topLevelOf(first));
  EXPECT_TRUE(reading.behaviour.unmanaged);
  EXPECT_FALSE(reading.isAboveManagedWindows);  // the second window is above it
  ASSERT_TRUE(reading.frame);
  const auto onScreen = server().frameOf(panel.windowID()).value_or(ScreenFrame{});
  EXPECT_LE(std::abs(onScreen.x - requested.x), 1);
  EXPECT_LE(std::abs(onScreen.y - requested.y), 1);
  EXPECT_LE(std::abs(onScreen.width - requested.width), 1);
  EXPECT_LE(std::abs(onScreen.height - requested.height), 1);
  EXPECT_TRUE(panelDirectlyAbove(first));

  // The person brings its window forward: the window manager raises its frame over the panel, which
  // follows it; another window raised afterwards covers both.
  ASSERT_TRUE(target_->expectOk("raise first"));
  EXPECT_TRUE(testing::pumpUntil([&] {
    return server().stackingIndexOf(first) > server().stackingIndexOf(second) && panelDirectlyAbove(first);
  })) << "first " << server().stackingIndexOf(first) << " second " << server().stackingIndexOf(second) << " panel "
      << server().stackingIndexOf(panel.windowID());
  ASSERT_TRUE(target_->expectOk("raise second"));
  EXPECT_TRUE(testing::pumpUntil([&] {
    return server().stackingIndexOf(second) > server().stackingIndexOf(panel.windowID()) && panelDirectlyAbove(first);
  }));
}

// The window manager restacks the window's frame while the main loop does not turn: the panel's
// connection reads the event only along with the replies of a reading, and still follows it afterwards.
TEST_F(OwnedPanelDisplayTest, ARestackReadAlongWithAReplyIsFollowedOnceTheMainLoopTurns) {
  const std::uint32_t first = openTarget("first");
  const std::uint32_t second = openTarget("second");
  OwnedPanel& panel = makePanel({300, 200, 240, 180});
  panel.orderFront();
  ASSERT_TRUE(panel.orderAbove(first));
  ASSERT_TRUE(panelDirectlyAbove(first));
  ASSERT_TRUE(target_->expectOk("raise first"));
  const auto until = testing::SteadyClock::now() + kWaitLimit;
  while (server().stackingIndexOf(first) < server().stackingIndexOf(second) && testing::SteadyClock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(panelDirectlyAbove(first)) << "the window manager did not raise the window over the panel";
  (void)panel.read();
  EXPECT_TRUE(testing::pumpUntil([&] { return panelDirectlyAbove(first); }))
      << "first " << server().stackingIndexOf(first) << " panel " << server().stackingIndexOf(panel.windowID());
}

TEST_F(OwnedPanelDisplayTest, ANormalPanelFollowsADebianApplicationsWindowWhenItIsActivated) {
  const auto before = server().clientList();
  auto zenity = platform::ChildProcess::spawn("/usr/bin/zenity", {"--info", "--width=500", "--text=Another application"},
                                              desktop_.session->clientEnvironment(), platform::ProcessGroup::own);
  ASSERT_TRUE(zenity) << zenity.error().describe();
  const std::uint32_t window = testing::newClientWindow(server(), before);
  ASSERT_NE(window, 0u) << "zenity's window never showed";
  const auto frame = server().frameOf(window).value_or(ScreenFrame{});
  OwnedPanel& panel = makePanel({frame.x + frame.width - 60, frame.y + 10, 120, 160});
  panel.orderFront();
  ASSERT_TRUE(panel.orderAbove(window));
  EXPECT_TRUE(panelDirectlyAbove(window));

  const std::uint32_t other = openTarget("other");
  EXPECT_TRUE(testing::pumpUntil([&] { return server().stackingIndexOf(other) > server().stackingIndexOf(panel.windowID()); }));
  EXPECT_TRUE(panelDirectlyAbove(window));
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowactivate", std::to_string(window)}));
  EXPECT_TRUE(testing::pumpUntil([&] {
    return server().stackingIndexOf(window) > server().stackingIndexOf(other) && panelDirectlyAbove(window);
  }));
  EXPECT_EQ(panel.read().windowBelow, server().topLevelOf(window));
  const auto shot = testing::screenshot(*desktop_.session, "normal-panel-above-debian-window.png", directory_.path());
  std::cerr << "screenshot: " << shot << "\n";
}

TEST_F(OwnedPanelDisplayTest, AHiddenNormalPanelShowsAgainDirectlyAboveItsWindow) {
  const std::uint32_t first = openTarget("first");
  OwnedPanel& panel = makePanel({100, 100, 200, 150});
  ASSERT_TRUE(panel.orderAbove(first));  // before its first map: taken at the map
  // The window manager maps the panel after the request: where it stacks it is read once it has.
  panel.orderFront();
  EXPECT_TRUE(testing::pumpUntil([&] { return panelDirectlyAbove(first); }));
  panel.orderOut();
  const std::uint32_t second = openTarget("second");
  EXPECT_TRUE(testing::pumpUntil([&] { return server().stackingIndexOf(second) > server().stackingIndexOf(first); }));
  panel.orderFront();
  EXPECT_TRUE(testing::pumpUntil([&] { return panelDirectlyAbove(first); }));
  EXPECT_EQ(panel.read().windowBelow, server().topLevelOf(first));
}

TEST_F(OwnedPanelDisplayTest, OrderingAboveAWindowThatIsNotThereFailsAndLeavesTheLevel) {
  const std::uint32_t closed = openTarget("closed");
  ASSERT_TRUE(target_->expectOk("close closed"));
  ASSERT_TRUE(testing::pumpUntil([&] { return !server().exists(closed); }));
  OwnedPanel& panel = makePanel({100, 100, 200, 150}, OwnedPanelLevel::screenSaver);
  panel.orderFront();

  struct Case {
    std::uint32_t target;
    OwnedPanelOrderingFailure::Case expected;
  };
  for (const Case& each : {Case{0, OwnedPanelOrderingFailure::Case::invalidTargetWindow},
                           Case{closed, OwnedPanelOrderingFailure::Case::targetMissing}}) {
    const auto ordered = panel.orderAbove(each.target);
    ASSERT_FALSE(ordered) << each.target;
    EXPECT_EQ(ordered.error().kind(), each.expected) << each.target;
    EXPECT_EQ(panel.read().level, kScreenSaverWindowLevel) << each.target;
  }
  panel.close();
  const auto afterClose = panel.orderAbove(closed);
  ASSERT_FALSE(afterClose);
  EXPECT_EQ(afterClose.error().kind(), OwnedPanelOrderingFailure::Case::panelClosed);
}

TEST_F(OwnedPanelDisplayTest, EachLevelReadsBackFromTheServer) {
  const std::uint32_t first = openTarget("first");
  OwnedPanel& panel = makePanel({100, 100, 200, 150});
  panel.orderFront();
  struct Case {
    OwnedPanelLevel level;
    std::int64_t expected;
    bool aboveManagedWindows;
  };
  for (const Case& each : {Case{OwnedPanelLevel::screenSaver, kScreenSaverWindowLevel, true},
                           Case{OwnedPanelLevel::normal, 0, false}, Case{OwnedPanelLevel::floating, 3, true}}) {
    if (each.level == OwnedPanelLevel::normal) {
      ASSERT_TRUE(panel.orderAbove(first));
      openTarget("second");
      EXPECT_TRUE(testing::pumpUntil([&] { return !panel.read().isAboveManagedWindows; }));
    } else {
      panel.setLevel(each.level);
    }
    EXPECT_TRUE(testing::pumpUntil([&] { return panel.read().isAboveManagedWindows == each.aboveManagedWindows; }))
        << each.expected;
    EXPECT_EQ(panel.read().level, each.expected);
    EXPECT_EQ(panel.read().level, windowLevelRawValue(each.level));
  }
}

TEST_F(OwnedPanelDisplayTest, AScreenSaverPanelStaysAboveFloatingOnesWhicheverShowsOrRestacksLast) {
  openTarget("first");
  OwnedPanel& screenSaver = makePanel({100, 100, 200, 150}, OwnedPanelLevel::screenSaver);
  screenSaver.orderFront();
  const auto floating = newPanel({150, 150, 200, 150}, OwnedPanelLevel::floating);
  ASSERT_NE(floating, nullptr);
  OwnedPanel& overlay = *floating;
  const auto screenSaverAbove = [&] {
    return server().stackingIndexOf(screenSaver.windowID()) > server().stackingIndexOf(overlay.windowID());
  };
  overlay.orderFront();
  EXPECT_TRUE(screenSaverAbove());
  EXPECT_TRUE(overlay.read().isAboveManagedWindows);
  // A managed window raised over both: each goes back above it, in the order of their levels.
  ASSERT_TRUE(target_->expectOk("raise first"));
  EXPECT_TRUE(testing::pumpUntil([&] {
    return screenSaver.read().isAboveManagedWindows && overlay.read().isAboveManagedWindows && screenSaverAbove();
  }));
  overlay.setLevel(OwnedPanelLevel::floating);
  EXPECT_TRUE(screenSaverAbove());
}

TEST_F(OwnedPanelDisplayTest, AFrameTheServerCannotTakeEndsTheWaitInTimeAndReadsBackWhatTheServerHas) {
  OwnedPanel& panel = makePanel({100, 100, 200, 150});
  panel.orderFront();
  // X coordinates are 16-bit: the server takes what is left of them, never the frame asked for.
  for (const ScreenFrame& untakeable : {ScreenFrame{40000, 100, 200, 150}, ScreenFrame{100, -40000, 200, 150}}) {
    const auto start = std::chrono::steady_clock::now();
    panel.setFrame(globalFrameOf(untakeable));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, OwnedPanel::kServerEventWait) << untakeable;
    EXPECT_LT(waited, OwnedPanel::kServerEventWait + 500ms) << untakeable;
    const auto placed = panel.read().frame;
    ASSERT_TRUE(placed) << untakeable;
    EXPECT_NE(*placed, globalFrameOf(untakeable)) << untakeable;
  }
  // A frame the server can take is taken at once afterwards.
  const ScreenFrame takeable{120, 130, 200, 150};
  panel.setFrame(globalFrameOf(takeable));
  EXPECT_EQ(server().frameOf(panel.windowID()), takeable);
}

// The companion beside a window as tall as the screen: its shadow margins reach past the screen's top and
// bottom, so the panel is taller than the work area, which GTK sizes its windows within by default.
TEST_F(OwnedPanelDisplayTest, AFrameTallerThanTheScreenIsTakenWholeWhenShownAndWhenSetLater) {
  const int height = int(screenHeight()) + 34;
  const ScreenFrame tall{300, -10, 430, height};
  struct Case {
    const char* name;
    ScreenFrame created;
  };
  for (const Case& each : {Case{"created with it", tall}, Case{"set to it after", ScreenFrame{300, 100, 430, 400}}}) {
    SCOPED_TRACE(each.name);
    OwnedPanel& panel = makePanel(each.created);
    panel.orderFront();
    panel.setFrame(globalFrameOf(tall));
    // GTK sizes the window at its next layout, after the panel's own request.
    testing::pumpFor(300ms);
    EXPECT_EQ(server().frameOf(panel.windowID()), tall);
    EXPECT_EQ(panel.read().frame, globalFrameOf(tall));
  }
}

// The companion going into a full-screen window's tile and back beside the window after: it is hidden,
// given its new frame and shown again, while GTK has not yet heard of the frame, and a tile as tall as
// the screen reaches past the work area a desktop panel leaves.
TEST_F(OwnedPanelDisplayTest, APanelGivenAFrameWhileHiddenShowsWithItWholeOnAnyWorkArea) {
  const int screen = int(screenHeight());
  const ScreenFrame tile{890, 0, 390, screen};
  const ScreenFrame beside{480, 200, 405, 569};
  struct Case {
    const char* name;
    ScreenFrame shown;
    ScreenFrame next;
  };
  std::optional<testing::BottomDesktopPanel> desktopPanel;
  for (const bool withDesktopPanel : {false, true}) {
    SCOPED_TRACE(withDesktopPanel ? "over a desktop panel" : "on the whole screen");
    if (withDesktopPanel) {
      desktopPanel.emplace(desktop_.session->displayName(), 40);
      ASSERT_TRUE(desktopPanel->workAreaLeftAbove(server())) << "the window manager left no room for the desktop panel";
    }
    for (const Case& each : {Case{"out of the tile", tile, beside}, Case{"into the tile", beside, tile}}) {
      SCOPED_TRACE(each.name);
      OwnedPanel& panel = makePanel(each.shown);
      panel.orderFront();
      testing::pumpFor(300ms);  // GTK hears of the frame it shows with
      ASSERT_EQ(server().frameOf(panel.windowID()), each.shown);
      panel.orderOut();
      panel.setFrame(globalFrameOf(each.next));
      panel.orderFront();
      EXPECT_EQ(server().frameOf(panel.windowID()), each.next);
      // Nor does GTK size it back once it hears of it.
      testing::pumpFor(300ms);
      EXPECT_EQ(server().frameOf(panel.windowID()), each.next);
    }
  }
}

TEST_F(OwnedPanelDisplayTest, APanelClosedBeforeItWasEverShownLeavesNothingBehind) {
  std::uint32_t window = 0;
  {
    auto panel = newPanel({100, 100, 200, 150}, OwnedPanelLevel::floating);
    ASSERT_NE(panel, nullptr);
    window = panel->windowID();
  }
  testing::pumpFor(200ms);
  EXPECT_FALSE(server().exists(window));
}

TEST_F(OwnedPanelDisplayTest, AFrameTheServerAlreadyHasSendsNoRequest) {
  const ScreenFrame requested{120, 140, 200, 160};
  OwnedPanel& panel = makePanel(requested);
  panel.orderFront();
  Display* gtkConnection = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  // Requests sent on the panel's connection and on GTK's while `change` runs (the count's own no-op aside).
  const auto requestsDuring = [&](const std::function<void()>& change) {
    const std::uint32_t panelBefore = panel.requestsSent();
    const unsigned long gtkBefore = XNextRequest(gtkConnection);
    change();
    return std::pair{panel.requestsSent() - panelBefore - 1, XNextRequest(gtkConnection) - gtkBefore};
  };
  const AppKitGlobalRect same = globalFrameOf(requested);
  const std::pair<std::uint32_t, unsigned long> none{0, 0};
  EXPECT_EQ(requestsDuring([&] { panel.setFrame(same); }), none);
  EXPECT_EQ(requestsDuring([&] { panel.setFrameOrigin({{same.rawValue.minX(), same.rawValue.minY()}}); }), none);

  const ScreenFrame moved{150, 140, 200, 160};
  EXPECT_NE(requestsDuring([&] { panel.setFrame(globalFrameOf(moved)); }).first, 0u);
  EXPECT_EQ(server().frameOf(panel.windowID()), moved);
  EXPECT_EQ(requestsDuring([&] { panel.setFrame(globalFrameOf(moved)); }), none);
}

// A group move that answers as told and records what it was asked.
class RecordingGroupMove final : public OwnedWindowGroupMove {
 public:
  explicit RecordingGroupMove(std::vector<std::expected<void, Failure>> answers) : answers_(std::move(answers)) {}
  std::expected<void, Failure> movePanel(const OwnedPanel& panel, const AppKitGlobalPoint& origin) override {
    moves.push_back({panel.windowID(), origin});
    return answers_.at(moves.size() - 1);
  }
  std::vector<std::pair<std::uint32_t, AppKitGlobalPoint>> moves;

 private:
  std::vector<std::expected<void, Failure>> answers_;
};

TEST_F(OwnedPanelDisplayTest, TheFrameCommitterTurnsAccelerationOffAtTheFirstFailureAndNeverTriesAgain) {
  OwnedPanel& panel = makePanel({100, 100, 200, 150});
  panel.orderFront();
  const AppKitGlobalPoint origin{{300, 400}};
  using Failure = OwnedWindowGroupMove::Failure;
  struct Case {
    std::string name;
    bool madeAtAll;
    std::vector<std::expected<void, Failure>> answers;
    std::size_t movesAsked;  // of four accelerated moves
    bool disabledAfter;
  };
  const std::vector<Case> cases{
      {"this desktop's own, without a group move", false, {}, 0, true},
      {"a move failing at once", true, {std::unexpected(Failure::invalidOwnedPanel)}, 1, true},
      {"a move failing the third time", true, {{}, {}, std::unexpected(Failure::transactionUnavailable)}, 3, true},
      {"moves that all succeed", true, {{}, {}, {}, {}}, 4, false},
  };
  for (const Case& each : cases) {
    int makings = 0;
    RecordingGroupMove* made = nullptr;
    MacOSAttachedSurfaceFrameCommitter committer([&]() -> MacOSAttachedSurfaceFrameCommitter::TransactionMaker::result_type {
      ++makings;
      if (!each.madeAtAll) return MacOSOwnedWindowTransaction::create();
      auto move = std::make_unique<RecordingGroupMove>(each.answers);
      made = move.get();
      return move;
    });
    EXPECT_FALSE(committer.accelerationDisabled()) << each.name;
    for (int move = 0; move < 4; ++move) committer.acceleratedMove(panel, origin);
    EXPECT_EQ(makings, 1) << each.name;
    EXPECT_EQ(committer.accelerationDisabled(), each.disabledAfter) << each.name;
    EXPECT_EQ(committer.transaction() != nullptr, each.madeAtAll) << each.name;
    EXPECT_EQ(made ? made->moves.size() : 0, each.movesAsked) << each.name;
    if (made != nullptr && !made->moves.empty()) {
      EXPECT_EQ(made->moves.front().first, panel.windowID()) << each.name;
    }
  }
  // What the committer leaves to the caller, the ordinary move, still takes the panel there.
  panel.setFrameOrigin(origin);
  EXPECT_EQ(panel.read().frame->rawValue.minX(), 300);
  EXPECT_EQ(panel.read().frame->rawValue.minY(), 400);
}

// The screen's one output as a person's display settings leave it: primary, on a smaller mode of its
// own, its CRTC away from the root's corner. Put back as it was at the end.
class MovedPrimaryOutput {
 public:
  explicit MovedPrimaryOutput(const std::string& displayName) {
    auto connection = platform::XcbConnection::open(displayName);
    if (!connection) {
      failure_ = "cannot connect: " + connection.error().describe();
      return;
    }
    connection_ = std::move(*connection);
    auto resources = this->resources();
    if (!resources || xcb_randr_get_screen_resources_current_crtcs_length(resources->get()) < 1) {
      failure_ = "the X server lists no CRTC";
      return;
    }
    crtc_ = xcb_randr_get_screen_resources_current_crtcs(resources->get())[0];
    auto crtc = connection_->reply<xcb_randr_get_crtc_info_reply_t>(
        xcb_randr_get_crtc_info(raw(), crtc_, (*resources)->config_timestamp), deadline());
    if (!crtc || xcb_randr_get_crtc_info_outputs_length(crtc->get()) < 1) {
      failure_ = "the CRTC drives no output";
      return;
    }
    output_ = xcb_randr_get_crtc_info_outputs(crtc->get())[0];
    originalMode_ = (*crtc)->mode;
    rotation_ = (*crtc)->rotation;
  }
  ~MovedPrimaryOutput() {
    if (mode_ == 0) return;
    (void)place(0, 0, originalMode_);
    std::free(xcb_request_check(raw(), xcb_randr_delete_output_mode_checked(raw(), output_, mode_)));
    std::free(xcb_request_check(raw(), xcb_randr_destroy_mode_checked(raw(), mode_)));
  }
  MovedPrimaryOutput(const MovedPrimaryOutput&) = delete;
  MovedPrimaryOutput& operator=(const MovedPrimaryOutput&) = delete;

  // Why the output could not be moved to `root`; empty once the server lists it as the primary monitor there.
  std::string moveTo(const ScreenFrame& root) {
    if (!failure_.empty()) return failure_;
    if (mode_ == 0) {
      if (auto made = makeMode(root.width, root.height); !made.empty()) return made;
    }
    if (auto placed = place(root.x, root.y, mode_); !placed.empty()) return placed;
    const auto layout = read();
    if (!layout || layout->primary() == nullptr ||
        layout->primary()->rootFrame != platform::DesktopRect{double(root.x), double(root.y), double(root.width), double(root.height)}) {
      return "the X server does not list the output as the primary monitor there";
    }
    return {};
  }
  std::optional<platform::X11MonitorLayout> read() {
    auto layout = platform::readMonitorLayout(*connection_, deadline());
    return layout ? std::optional(std::move(*layout)) : std::nullopt;
  }
  // The global frame of a root frame, and the primary monitor's height, as the desktop layer reads them.
  AppKitGlobalRect globalFrameOf(const ScreenFrame& root) {
    const auto global = read().value_or(platform::X11MonitorLayout{}).toScreenCoordinates(
        platform::DesktopRect{double(root.x), double(root.y), double(root.width), double(root.height)});
    return {{global.x, global.y, global.width, global.height}};
  }
  double primaryHeight() {
    const auto layout = read();
    return layout && layout->primary() != nullptr ? layout->primary()->rootFrame.height : 0;
  }

 private:
  xcb_connection_t* raw() const { return connection_->raw(); }
  static platform::X11Deadline deadline() { return std::chrono::steady_clock::now() + 1s; }
  std::optional<platform::XcbReply<xcb_randr_get_screen_resources_current_reply_t>> resources() {
    auto reply = connection_->reply<xcb_randr_get_screen_resources_current_reply_t>(
        xcb_randr_get_screen_resources_current(raw(), connection_->root()), deadline());
    return reply ? std::optional(std::move(*reply)) : std::nullopt;
  }
  std::string makeMode(int width, int height) {
    static constexpr char kName[] = "ct-moved-primary";
    xcb_randr_mode_info_t info{};
    info.width = std::uint16_t(width);
    info.height = std::uint16_t(height);
    info.hsync_start = std::uint16_t(width + 40);
    info.hsync_end = std::uint16_t(width + 168);
    info.htotal = std::uint16_t(width + 256);
    info.vsync_start = std::uint16_t(height + 1);
    info.vsync_end = std::uint16_t(height + 5);
    info.vtotal = std::uint16_t(height + 28);
    info.dot_clock = std::uint32_t(info.htotal) * info.vtotal * 60;
    info.name_len = sizeof kName - 1;
    auto mode = connection_->reply<xcb_randr_create_mode_reply_t>(
        xcb_randr_create_mode(raw(), connection_->root(), info, sizeof kName - 1, kName), deadline());
    if (!mode) return "the X server refused a mode of " + std::to_string(width) + "x" + std::to_string(height);
    mode_ = (*mode)->mode;
    for (auto cookie : {xcb_randr_add_output_mode_checked(raw(), output_, mode_),
                        xcb_randr_set_output_primary_checked(raw(), connection_->root(), output_)}) {
      if (xcb_generic_error_t* error = xcb_request_check(raw(), cookie)) {
        const int code = error->error_code;
        std::free(error);
        return "the X server refused the output its mode or the primary place (error " + std::to_string(code) + ")";
      }
    }
    return {};
  }
  std::string place(int x, int y, xcb_randr_mode_t mode) {
    auto resources = this->resources();
    if (!resources) return "the X server did not list its resources";
    auto set = connection_->reply<xcb_randr_set_crtc_config_reply_t>(
        xcb_randr_set_crtc_config(raw(), crtc_, XCB_CURRENT_TIME, (*resources)->config_timestamp, std::int16_t(x),
                                  std::int16_t(y), mode, rotation_, 1, &output_),
        deadline());
    if (!set || (*set)->status != XCB_RANDR_SET_CONFIG_SUCCESS) return "the X server refused the CRTC's place";
    return {};
  }

  std::unique_ptr<platform::XcbConnection> connection_;
  xcb_randr_crtc_t crtc_ = 0;
  xcb_randr_output_t output_ = 0;
  xcb_randr_mode_t originalMode_ = 0;
  xcb_randr_mode_t mode_ = 0;
  std::uint16_t rotation_ = XCB_RANDR_ROTATION_ROTATE_0;
  std::string failure_;
};

TEST_F(OwnedPanelDisplayTest, APanelLandsWhereTheDesktopSaysItsFrameIsOnAPrimaryMonitorAwayFromTheRootsCorner) {
  MovedPrimaryOutput monitor(desktop_.session->displayName());
  ASSERT_EQ(monitor.moveTo({200, 100, 800, 600}), "");
  const ScreenFrame root{300, 200, 240, 180};
  OwnedPanelOptions options;
  options.frame = monitor.globalFrameOf(root);
  options.content = gtk_label_new("Panel");
  options.topLeftReferenceMaxY = [&monitor] { return monitor.primaryHeight(); };
  auto made = OwnedPanel::create(std::move(options));
  ASSERT_TRUE(made) << made.error();
  panel_ = std::move(*made);
  OwnedPanel& panel = *panel_;
  panel.orderFront();
  EXPECT_EQ(server().frameOf(panel.windowID()), root);
  EXPECT_EQ(panel.read().frame, monitor.globalFrameOf(root));

  struct Move {
    const char* name;
    ScreenFrame root;
    bool originOnly;
  };
  for (const Move& move : {Move{"on the primary monitor", {700, 500, 200, 120}, false},
                           Move{"above and left of the primary monitor", {20, 30, 200, 120}, true}}) {
    SCOPED_TRACE(move.name);
    const AppKitGlobalRect frame = monitor.globalFrameOf(move.root);
    if (move.originOnly) {
      panel.setFrameOrigin(AppKitGlobalPoint{{frame.rawValue.x, frame.rawValue.y}});
    } else {
      panel.setFrame(frame);
    }
    EXPECT_EQ(server().frameOf(panel.windowID()), move.root);
    EXPECT_EQ(panel.read().frame, frame);
    EXPECT_EQ(panel.placedFrame(frame), frame);
  }
  panel_.reset();  // before the output goes back
}

TEST_F(OwnedPanelDisplayTest, APanelFollowsThePrimaryMonitorMovingWhileItShows) {
  MovedPrimaryOutput monitor(desktop_.session->displayName());
  ASSERT_EQ(monitor.moveTo({200, 100, 800, 600}), "");
  OwnedPanelOptions options;
  options.frame = monitor.globalFrameOf({300, 200, 240, 180});
  options.content = gtk_label_new("Panel");
  options.topLeftReferenceMaxY = [&monitor] { return monitor.primaryHeight(); };
  auto made = OwnedPanel::create(std::move(options));
  ASSERT_TRUE(made) << made.error();
  panel_ = std::move(*made);
  panel_->orderFront();

  ASSERT_EQ(monitor.moveTo({400, 300, 800, 600}), "");
  const ScreenFrame root{500, 350, 240, 180};
  const AppKitGlobalRect frame = monitor.globalFrameOf(root);
  // The panel hears of the move from the X server, in its own time.
  EXPECT_TRUE(testing::pumpUntil([&] {
    panel_->setFrame(frame);
    return server().frameOf(panel_->windowID()) == root;
  })) << "the panel is at " << server().frameOf(panel_->windowID()).value_or(ScreenFrame{});
  EXPECT_EQ(panel_->read().frame, frame);
  panel_.reset();
}

}  // namespace
}  // namespace wayfern
