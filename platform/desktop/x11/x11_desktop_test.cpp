// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus) against the
// desktop target program: what the X11 desktop reads of its windows, and what it sees happen to them.
#include "platform/desktop/x11/x11_desktop.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/testing/window_manager_state.hpp"
#include "platform/desktop/topology/ns_screen_desktop_topology_provider.hpp"
#include "platform/desktop/topology/sky_light_window_managed_display_source.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
using testing::DesktopSession;
using testing::DesktopTargetProgram;

// The geometry notifications received, from the reader's thread.
struct GeometryNotifications {
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> received;  // (event type, window)

  static void callback(std::uint32_t eventType, const void* data, std::ptrdiff_t length, std::uintptr_t context) {
    auto* self = reinterpret_cast<GeometryNotifications*>(context);
    std::uint32_t windowID = 0;
    if (length == 4) std::memcpy(&windowID, data, 4);
    std::lock_guard lock(self->mutex);
    self->received.emplace_back(eventType, windowID);
  }
  bool has(std::uint32_t eventType, std::uint32_t windowID) {
    std::lock_guard lock(mutex);
    return std::find(received.begin(), received.end(), std::pair{eventType, windowID}) != received.end();
  }
};

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    // The session buses are the login notifications' tests' business.
    auto desktop = X11Desktop::open({session_->displayName(), std::chrono::seconds(2), posted_.poster(),
                                     [this](const X11DesktopFailure&) { lost_ = true; }, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
  }
  void TearDown() override {
    targets_.clear();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  DesktopTargetProgram& startTarget(const std::vector<std::string>& arguments = {}) {
    auto target = DesktopTargetProgram::start(*session_, arguments);
    if (!target) {
      ADD_FAILURE() << target.error();
      std::abort();
    }
    targets_.push_back(std::move(*target));
    return *targets_.back();
  }

  std::uint32_t open(DesktopTargetProgram& target, const std::string& name, bool small = false) {
    const auto window = target.openWindow(name, "Target " + name, small);
    EXPECT_TRUE(window) << window.error();
    // The window manager manages a window after it maps; it is on the on-screen list once it has.
    EXPECT_TRUE(posted_.runUntil([&] { return std::ranges::count(onScreenOrder(), std::int64_t{window.value_or(0)}) == 1; }));
    return window.value_or(0);
  }

  // A window of the target that the desktop watches, as the window sources have it watched.
  std::uint32_t openObserved(DesktopTargetProgram& target, const std::string& name) {
    const auto window = open(target, name);
    EXPECT_TRUE(desktop_->observeWindow(window, [](const WindowEvent&) {}));
    return window;
  }

  // Sets a property as another client would.
  void setProperty(const std::vector<std::string>& xpropArguments) {
    auto set = ChildProcess::spawn(ExecutableFile("/usr/bin/xprop"), xpropArguments, session_->clientEnvironment());
    ASSERT_TRUE(set);
    ASSERT_TRUE(set->waitForExit(kWaitLimit).value_or(std::nullopt));
  }

  std::optional<RecordValue> recordOf(std::uint32_t windowID) {
    auto records = desktop_->copyWindowRecords(windowID);
    if (!records || records->empty()) return std::nullopt;
    return records->front();
  }
  DesktopRect frameOf(std::uint32_t windowID) {
    const auto record = recordOf(windowID);
    if (!record) return {};
    return rectFromBoundsRecord(*record->find(window_record_key::bounds)).value_or(DesktopRect{});
  }
  std::vector<std::int64_t> onScreenOrder() {
    std::vector<std::int64_t> order;
    for (const auto& record : desktop_->copyOnScreenWindowList().value_or(WindowRecordList{})) {
      order.push_back(record.find(window_record_key::windowNumber)->integerValue().value_or(0));
    }
    return order;
  }

  testing::PostedWork posted_;
  std::atomic<bool> lost_{false};
  std::unique_ptr<DesktopSession> session_;
  std::shared_ptr<X11Desktop> desktop_;
  std::vector<std::unique_ptr<DesktopTargetProgram>> targets_;
};

TEST_F(X11DesktopTest, ScreensFormAValidTopologyWithThePrimaryAtTheOrigin) {
  const auto screens = desktop_->screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].frame, (DesktopRect{0, 0, 1920, 1080}));
  EXPECT_TRUE(screens[0].frame.contains(screens[0].visibleFrame));
  const auto topology = NSScreenDesktopTopologyProvider(*desktop_).currentTopology();
  ASSERT_TRUE(topology) << topology.error().describe();
  EXPECT_NE(topology->primaryDisplayID, 0u);
  EXPECT_EQ(topology->primaryDisplayID, desktop_->mainDisplayID());
  EXPECT_EQ(topology->topLeftReferenceMaxY, 1080);
}

TEST_F(X11DesktopTest, RecordsCarryTheFramedBoundsAndTheOwnerTheServerKnowsNotTheOneClaimed) {
  // The target claims process 1 in _NET_WM_PID on every window.
  auto& target = startTarget({"--claim-pid=1"});
  const auto window = open(target, "main");
  ASSERT_TRUE(target.expectOk("move main 100 50"));
  ASSERT_TRUE(target.expectOk("resize main 500 400"));
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto frame = frameOf(window);
    return frame.x == 100 && frame.y == 50 && frame.width > 500 && frame.height > 400;
  })) << "frame " << frameOf(window).x << "," << frameOf(window).y << " " << frameOf(window).width << "x"
      << frameOf(window).height;

  const auto record = *recordOf(window);
  EXPECT_EQ(record.find(window_record_key::ownerPID)->integerValue(), target.processID());
  EXPECT_EQ(*record.find(window_record_key::layer), RecordValue::integer(0));
  EXPECT_EQ(*record.find(window_record_key::isOnScreen), RecordValue::boolean(true));
  EXPECT_EQ(*record.find(window_record_key::alpha), RecordValue::real(1));
  // The frame adds at least a title bar above the client area and nothing is lost around it.
  const auto frame = frameOf(window);
  EXPECT_GT(frame.height - 400, frame.width - 500);

  // A shadow the client declares around a frame of its own drawing is left out of the bounds, and given
  // apart with them.
  EXPECT_EQ(record.find(window_record_key::boundsWithClientShadow), nullptr);
  setProperty({"-id", std::to_string(window), "-f", "_GTK_FRAME_EXTENTS", "32c", "-set", "_GTK_FRAME_EXTENTS",
               "4,6,0,8"});
  ASSERT_TRUE(posted_.runUntil([&] { return frameOf(window).x == frame.x + 4; }));
  const auto shadowed = *recordOf(window);
  EXPECT_EQ(frameOf(window), (DesktopRect{frame.x + 4, frame.y, frame.width - 10, frame.height - 8}));
  EXPECT_EQ(rectFromBoundsRecord(*shadowed.find(window_record_key::boundsWithClientShadow)), frame);
  setProperty({"-id", std::to_string(window), "-remove", "_GTK_FRAME_EXTENTS"});
  ASSERT_TRUE(posted_.runUntil([&] { return frameOf(window) == frame; }));

  // The window-server table agrees: same bounds, an owning connection whose process is the target's.
  const auto connection = desktop_->mainConnectionID();
  ASSERT_GT(connection, 0);
  EXPECT_EQ(desktop_->getWindowBounds(connection, window), frame);
  const auto owner = desktop_->getWindowOwner(connection, window);
  ASSERT_TRUE(owner);
  EXPECT_NE(*owner, connection);
  EXPECT_EQ(desktop_->connectionGetPID(*owner), target.processID());
  EXPECT_EQ(desktop_->connectionGetPID(connection), ::getpid());
  EXPECT_EQ(desktop_->getWindowBounds(connection, 0x7FFFFF), std::unexpected(std::int32_t{3}));  // BadWindow

  // Its display and space: the one monitor, the first desktop.
  SkyLightWindowManagedDisplaySource managedDisplay(desktop_);
  EXPECT_EQ(managedDisplay.managedDisplayID(window, target.processID()), desktop_->mainDisplayID());
  EXPECT_EQ(managedDisplay.managedDisplayID(window, 1).error().kind,
            WindowManagedDisplayFailure::Kind::windowIdentityChanged);
  EXPECT_EQ(desktop_->copySpaces(window), (GuardedResult<std::vector<std::uint64_t>>::made({{1}})));
  EXPECT_EQ(desktop_->spaceType(1), GuardedResult<std::int32_t>::made(kWindowedSpaceType));
  EXPECT_EQ(desktop_->spaceTransform(1), GuardedResult<SpaceTransform>::made(SpaceTransform::identity()));
  EXPECT_EQ(desktop_->copySpaces(0x7FFFFF).status, GuardedCallStatus::exceptionCaught);
}

TEST_F(X11DesktopTest, MovesResizesMinimisingAndClosingArriveAsTheyHappen) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  std::vector<WindowEvent> events;
  ASSERT_TRUE(desktop_->observeWindow(window, [&](const WindowEvent& event) { events.push_back(event); }));
  GeometryNotifications notifications;
  const auto connection = desktop_->mainConnectionID();
  const auto context = reinterpret_cast<std::uintptr_t>(&notifications);
  ASSERT_EQ(desktop_->registerNotify(connection, &GeometryNotifications::callback, kWindowMovedNotification, context), 0);
  ASSERT_EQ(desktop_->registerNotify(connection, &GeometryNotifications::callback, kWindowResizedNotification, context), 0);
  const std::uint32_t interest[] = {window};
  ASSERT_EQ(desktop_->requestNotificationsForWindows(connection, interest), 0);
  const auto seen = [&](WindowEventKind kind) {
    return std::ranges::find(events, WindowEvent{window, kind}) != events.end();
  };

  ASSERT_TRUE(target.expectOk("move main 300 200"));
  // The window manager may still be placing the new window; the move awaited is the target's.
  ASSERT_TRUE(posted_.runUntil([&] {
    return seen(WindowEventKind::moved) && notifications.has(kWindowMovedNotification, window) && frameOf(window).x == 300;
  }));

  ASSERT_TRUE(target.expectOk("resize main 640 480"));
  ASSERT_TRUE(posted_.runUntil([&] { return seen(WindowEventKind::resized) && notifications.has(kWindowResizedNotification, window); }));

  ASSERT_TRUE(target.expectOk("minimize main"));
  ASSERT_TRUE(posted_.runUntil([&] { return seen(WindowEventKind::minimized); }));
  // The window manager marks the window hidden, then unmaps it.
  ASSERT_TRUE(posted_.runUntil([&] { return *recordOf(window)->find(window_record_key::isOnScreen) == RecordValue::boolean(false); }));
  EXPECT_EQ(std::ranges::count(onScreenOrder(), std::int64_t{window}), 0);

  ASSERT_TRUE(target.expectOk("unminimize main"));
  ASSERT_TRUE(posted_.runUntil([&] { return seen(WindowEventKind::deminimized); }));
  ASSERT_TRUE(posted_.runUntil([&] { return *recordOf(window)->find(window_record_key::isOnScreen) == RecordValue::boolean(true); }));

  ASSERT_TRUE(target.expectOk("close main"));
  ASSERT_TRUE(posted_.runUntil([&] { return seen(WindowEventKind::destroyed); }));
  EXPECT_EQ(desktop_->copyWindowRecords(window), WindowRecordList{});
  EXPECT_FALSE(desktop_->observeWindow(window, [](const WindowEvent&) {}));
}

// The frame kept for a watched window is the one read afresh after each change: a resize, whose frame is
// told of before its client has the new size, counts once the client has it.
TEST_F(X11DesktopTest, AWatchedWindowsKeptFrameIsTheOneReadAfreshAfterEachMoveAndResize) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  std::vector<WindowEvent> events;
  ASSERT_TRUE(desktop_->observeWindow(window, [&](const WindowEvent& event) { events.push_back(event); }));
  // A desktop that watches nothing reads the window from the server each time.
  auto fresh = X11Desktop::open({session_->displayName(), std::chrono::seconds(2), posted_.poster(), {}, {"", "", std::nullopt}});
  ASSERT_TRUE(fresh) << fresh.error().describe();
  const auto kept = [&] { return desktop_->getWindowBounds(desktop_->mainConnectionID(), window); };
  const auto read = [&] { return (*fresh)->getWindowBounds((*fresh)->mainConnectionID(), window); };
  struct Case {
    const char* command;
    WindowEventKind kind;
  };
  const Case cases[] = {{"resize main 640 480", WindowEventKind::resized},
                        {"move main 300 200", WindowEventKind::moved},
                        {"resize main 500 420", WindowEventKind::resized},
                        {"move main 120 90", WindowEventKind::moved}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    events.clear();
    ASSERT_TRUE(target.expectOk(c.command));
    EXPECT_TRUE(posted_.runUntil([&] {
      return std::ranges::find(events, WindowEvent{window, c.kind}) != events.end() && kept() && kept() == read();
    })) << "kept " << kept().value_or(DesktopRect{}).width << " read " << read().value_or(DesktopRect{}).width;
  }
}

// Whether an observed window is on screen follows the current desktop, and what the window list reads
// of it follows its notices: each comes as the window's change signal, until it is let go.
TEST_F(X11DesktopTest, EachSwitchOfTheCurrentDesktopAndAWindowsNoticesComeAsItsChangeSignal) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  std::size_t kept = 0;
  std::size_t letGo = 0;
  desktop_->observeWindowChanges(window, [&](std::uint32_t changed) { kept += changed == window ? 1 : 0; });
  const auto token = desktop_->observeWindowChanges(window, [&](std::uint32_t changed) { letGo += changed == window ? 1 : 0; });
  // What the window's opening still announces comes before the switch.
  (void)posted_.runUntil([] { return false; }, std::chrono::milliseconds(500));

  kept = 0;
  auto switched = ChildProcess::spawn(ExecutableFile("/usr/bin/xprop"),
                                      {"-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", "1"},
                                      session_->clientEnvironment());
  ASSERT_TRUE(switched);
  ASSERT_TRUE(switched->waitForExit(kWaitLimit).value_or(std::nullopt));
  EXPECT_TRUE(posted_.runUntil([&] { return kept > 0; }));

  desktop_->removeWindowChangeObserver(token);
  kept = 0;
  letGo = 0;
  ASSERT_TRUE(target.expectOk("minimize main"));
  ASSERT_TRUE(posted_.runUntil([&] { return kept > 0; }));
  EXPECT_EQ(letGo, 0u) << "a handler let go of was called";
}

TEST_F(X11DesktopTest, TheInventoryListsHiddenWindowsWithTheirTitlesAndTheDialogsTheyOwn) {
  auto& target = startTarget();
  const auto main = open(target, "main");
  const auto other = open(target, "other");
  const auto opened = target.command("dialog main confirm");
  ASSERT_TRUE(opened && opened->starts_with("ok opened confirm ")) << opened.value_or(opened.error());
  const auto dialog = static_cast<std::uint32_t>(std::stoul(opened->substr(std::string("ok opened confirm ").size())));
  // The windows on the first desktop, where the target's windows open.
  const auto managed = [&] {
    const std::uint64_t firstSpace[] = {1};
    const auto answer = desktop_->copyWindowsWithOptionsAndTags(desktop_->spaceListConnectionID(), 0, firstSpace, 1, 1, 0);
    std::vector<std::uint32_t> numbers;
    const auto* values = answer.payload ? answer.payload->arrayValue() : nullptr;
    for (const auto& value : values != nullptr ? *values : RecordValue::Array{}) {
      numbers.push_back(static_cast<std::uint32_t>(value.integerValue().value_or(0)));
    }
    return numbers;
  };
  ASSERT_TRUE(posted_.runUntil([&] { return std::ranges::count(managed(), dialog) == 1; }));
  ASSERT_TRUE(target.expectOk("minimize other"));
  const auto everyWindow = [&](std::uint32_t windowID) -> std::optional<RecordValue> {
    const auto list = desktop_->copyWindowListDescriptions(true);
    for (const auto& record : list && list->arrayValue() != nullptr ? *list->arrayValue() : RecordValue::Array{}) {
      if (record.find(window_record_key::windowNumber)->integerValue() == windowID) return record;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(posted_.runUntil([&] { return std::ranges::count(onScreenOrder(), std::int64_t{other}) == 0; }));

  const auto hidden = everyWindow(other);
  ASSERT_TRUE(hidden) << "a minimised window left the inventory";
  EXPECT_EQ(*hidden->find(window_record_key::isOnScreen), RecordValue::boolean(false));
  const auto shown = everyWindow(main);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown->find(window_record_key::name), RecordValue::text("Target main"));
  EXPECT_EQ(std::ranges::count(managed(), other), 1) << "a minimised window is still the window manager's";

  EXPECT_EQ(desktop_->copyAssociatedWindows(main).payload, (std::vector<std::uint32_t>{main, dialog}));
  EXPECT_EQ(desktop_->copyAssociatedWindows(dialog).payload, (std::vector<std::uint32_t>{dialog, main}));
  EXPECT_EQ(desktop_->copyAssociatedWindows(other).payload, (std::vector<std::uint32_t>{other}));
  const auto gone = desktop_->copyAssociatedWindows(1);
  EXPECT_EQ(gone.status, GuardedCallStatus::made);
  EXPECT_FALSE(gone.payload);
}

TEST_F(X11DesktopTest, AFullScreenWindowIsOnASpaceOfItsOwn) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  ASSERT_TRUE(target.expectOk("fullscreen main"));
  ASSERT_TRUE(posted_.runUntil([&] { return frameOf(window) == (DesktopRect{0, 0, 1920, 1080}); }));
  const auto spaces = desktop_->copySpaces(window);
  ASSERT_EQ(spaces.status, GuardedCallStatus::made);
  ASSERT_EQ(spaces.payload->size(), 1u);
  EXPECT_NE(spaces.payload->front(), 1u);
  EXPECT_EQ(desktop_->spaceType(spaces.payload->front()), GuardedResult<std::int32_t>::made(kFullscreenSpaceType));
  EXPECT_EQ(desktop_->spaceTransform(spaces.payload->front()),
            GuardedResult<SpaceTransform>::made(SpaceTransform::identity()));
}

TEST_F(X11DesktopTest, AWindowsSpacesReadAgainFollowItIntoFullScreenAndToItsEnd) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  ASSERT_EQ(desktop_->copySpaces(window), (GuardedResult<std::vector<std::uint64_t>>::made({{1}})));
  ASSERT_TRUE(target.expectOk("fullscreen main"));
  EXPECT_TRUE(posted_.runUntil([&] {
    const auto spaces = desktop_->copySpaces(window);
    return spaces.status == GuardedCallStatus::made && spaces.payload->size() == 1 && spaces.payload->front() != 1;
  }));
  ASSERT_TRUE(target.expectOk("close main"));
  EXPECT_TRUE(
      posted_.runUntil([&] { return desktop_->copySpaces(window).status == GuardedCallStatus::exceptionCaught; }));
}

TEST_F(X11DesktopTest, AnObservedWindowsSpacesComeFromItsNoticesAndFollowEachChange) {
  auto& target = startTarget();
  const auto window = openObserved(target, "main");
  ASSERT_EQ(desktop_->copySpaces(window), (GuardedResult<std::vector<std::uint64_t>>::made({{1}})));

  // Answered without a round trip: a paused server does not hold the reading up.
  session_->pauseDisplayServer();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop_->copySpaces(window), (GuardedResult<std::vector<std::uint64_t>>::made({{1}})));
  EXPECT_EQ(desktop_->spaceType(1), GuardedResult<std::int32_t>::made(kWindowedSpaceType));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  session_->resumeDisplayServer();

  // Each change of the window's desktop or state is read again from its notice; its end drops the reading.
  using Spaces = GuardedResult<std::vector<std::uint64_t>>;
  struct Step {
    const char* change;
    std::function<void()> make;
    std::function<bool(const Spaces&)> readsAfter;
  };
  const std::vector<Step> steps = {
      {"to the second desktop",
       [&] { setProperty({"-id", std::to_string(window), "-f", "_NET_WM_DESKTOP", "32c", "-set", "_NET_WM_DESKTOP", "1"}); },
       [](const Spaces& spaces) { return spaces == Spaces::made({{2}}); }},
      {"full screen", [&] { EXPECT_TRUE(target.expectOk("fullscreen main")); },
       [](const Spaces& spaces) { return spaces.status == GuardedCallStatus::made && spaces.payload->size() == 1 && spaces.payload->front() > 2; }},
      {"closed", [&] { EXPECT_TRUE(target.expectOk("close main")); },
       [](const Spaces& spaces) { return spaces.status == GuardedCallStatus::exceptionCaught; }},
  };
  for (const auto& step : steps) {
    step.make();
    EXPECT_TRUE(posted_.runUntil([&] { return step.readsAfter(desktop_->copySpaces(window)); })) << step.change;
  }
}

TEST_F(X11DesktopTest, AnObservedWindowsRecordComesFromItsNoticesAndFollowsEachChange) {
  auto& target = startTarget();
  const auto window = openObserved(target, "main");
  const auto record = recordOf(window);
  ASSERT_TRUE(record);

  // Answered without a round trip: a paused server does not hold the record up.
  session_->pauseDisplayServer();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(recordOf(window), record);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  session_->resumeDisplayServer();

  // Each change is read again from its notice: after a move, a resize, minimising and bringing back,
  // a new opacity, the record is what a desktop that does not watch the window reads afresh.
  auto afresh = X11Desktop::open({session_->displayName(), std::chrono::seconds(2), posted_.poster(), nullptr,
                                  {"", "", std::nullopt}});
  ASSERT_TRUE(afresh) << afresh.error().describe();
  const auto agrees = [&](const std::function<bool(const RecordValue&)>& changed) {
    return posted_.runUntil([&] {
      const auto watched = recordOf(window);
      const auto read = (*afresh)->copyWindowRecords(window);
      return watched && read && read->size() == 1 && read->front() == *watched && changed(*watched);
    });
  };
  const auto field = [](std::string_view key) {
    return [key](const RecordValue& value) { return *value.find(key); };
  };
  const auto bounds = field(window_record_key::bounds);
  const auto onScreen = field(window_record_key::isOnScreen);
  ASSERT_TRUE(target.expectOk("move main 310 210"));
  EXPECT_TRUE(agrees([&](const RecordValue& now) { return bounds(now) != bounds(*record); }));
  const auto moved = recordOf(window);
  ASSERT_TRUE(target.expectOk("resize main 500 400"));
  EXPECT_TRUE(agrees([&](const RecordValue& now) { return bounds(now) != bounds(*moved); }));
  ASSERT_TRUE(target.expectOk("minimize main"));
  EXPECT_TRUE(agrees([&](const RecordValue& now) { return onScreen(now) == RecordValue::boolean(false); }));
  ASSERT_TRUE(target.expectOk("unminimize main"));
  EXPECT_TRUE(agrees([&](const RecordValue& now) { return onScreen(now) == RecordValue::boolean(true); }));
  setProperty({"-id", std::to_string(window), "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set", "_NET_WM_WINDOW_OPACITY",
               "0"});
  EXPECT_TRUE(agrees([&](const RecordValue& now) { return field(window_record_key::alpha)(now) == RecordValue::real(0); }));
  ASSERT_TRUE(target.expectOk("close main"));
  EXPECT_TRUE(posted_.runUntil([&] { return desktop_->copyWindowRecords(window) == WindowRecordList{}; }));
}

// A window manager may iconify a window, or bring it back, by WM_STATE alone: the watched window's record
// and its minimise notices follow that change as they follow _NET_WM_STATE's.
TEST_F(X11DesktopTest, AnObservedWindowsRecordAndNoticesFollowAChangeOfWmStateAlone) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  std::mutex mutex;
  std::vector<WindowEventKind> notices;
  ASSERT_TRUE(desktop_->observeWindow(window, [&](const WindowEvent& event) {
    std::lock_guard lock(mutex);
    notices.push_back(event.kind);
  }));
  ASSERT_TRUE(recordOf(window));
  struct Case {
    std::uint32_t state;
    bool minimized;
    WindowEventKind notice;
  };
  const Case cases[] = {{testing::kWmStateIconic, true, WindowEventKind::minimized},
                        {testing::kWmStateNormal, false, WindowEventKind::deminimized}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(testing::writeWmState(session_->displayName(), window, c.state));
    EXPECT_TRUE(posted_.runUntil([&] {
      std::lock_guard lock(mutex);
      return !notices.empty() && notices.back() == c.notice;
    })) << "no notice";
    EXPECT_TRUE(posted_.runUntil([&] {
      const auto record = recordOf(window);
      return record && *record->find(window_record_key::isMinimized) == RecordValue::boolean(c.minimized);
    })) << "the record kept the state before";
  }
}

TEST_F(X11DesktopTest, AStillDesktopsWindowListIsAnsweredWithoutTheServerAndEachChangeIsReadAtTheNextCall) {
  auto& first = startTarget();
  auto& second = startTarget();
  ASSERT_NE(open(first, "one"), 0u);
  const auto two = open(second, "two");
  // The truth: a desktop that reads the list afresh at every call, having never been asked before.
  const auto readAfresh = [&] {
    auto afresh = X11Desktop::open({session_->displayName(), std::chrono::seconds(2), posted_.poster(), nullptr,
                                    {"", "", std::nullopt}});
    return afresh ? (*afresh)->copyOnScreenWindowList() : std::nullopt;
  };
  // The list the desktop answers, once it agrees with a fresh reading and differs from the one before.
  const auto followed = [&](const std::optional<WindowRecordList>& before) {
    return posted_.runUntil([&] {
      const auto kept = desktop_->copyOnScreenWindowList();
      return kept && kept != before && kept == readAfresh();
    });
  };
  const auto stillAnsweredWithoutTheServer = [&](const std::string& after) {
    // Asked twice so the reader has counted every notice of the last change.
    ASSERT_TRUE(posted_.runUntil([&] { return desktop_->copyOnScreenWindowList() == readAfresh(); })) << after;
    const auto list = desktop_->copyOnScreenWindowList();
    session_->pauseDisplayServer();
    const auto before = std::chrono::steady_clock::now();
    const auto answered = desktop_->copyOnScreenWindowList();
    const auto took = std::chrono::steady_clock::now() - before;
    session_->resumeDisplayServer();
    EXPECT_EQ(answered, list) << after;
    EXPECT_LT(took, std::chrono::milliseconds(500)) << after;
  };
  stillAnsweredWithoutTheServer("the windows opened");

  std::optional<ChildProcess> eyes;
  const struct {
    std::string change;
    std::function<void()> make;
  } changes[] = {
      {"raise one", [&] { ASSERT_TRUE(first.expectOk("raise one")); }},
      {"move two", [&] { ASSERT_TRUE(second.expectOk("move two 330 240")); }},
      {"resize two", [&] { ASSERT_TRUE(second.expectOk("resize two 420 300")); }},
      {"minimize one", [&] { ASSERT_TRUE(first.expectOk("minimize one")); }},
      {"unminimize one", [&] { ASSERT_TRUE(first.expectOk("unminimize one")); }},
      {"a property only",
       [&] {
         setProperty({"-id", std::to_string(two), "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                      "_NET_WM_WINDOW_OPACITY", "0"});
       }},
      {"another program's window opens",
       [&] {
         const auto windowsBefore = readAfresh().value_or(WindowRecordList{}).size();
         auto started = ChildProcess::spawn(ExecutableFile("/usr/bin/xeyes"), {"-geometry", "150x100+600+500"},
                                            session_->clientEnvironment());
         ASSERT_TRUE(started);
         eyes.emplace(std::move(*started));
         // Managing the window first changes the others' records: the change is made once it is listed.
         ASSERT_TRUE(posted_.runUntil(
             [&] { return readAfresh().value_or(WindowRecordList{}).size() == windowsBefore + 1; }));
       }},
      {"another program's window closes",
       [&] {
         ASSERT_TRUE(eyes && eyes->sendSignal(SIGTERM));
         ASSERT_TRUE(eyes->waitForExit(kWaitLimit).value_or(std::nullopt));
       }},
      {"close one", [&] { ASSERT_TRUE(first.expectOk("close one")); }},
  };
  for (const auto& [change, make] : changes) {
    const auto before = desktop_->copyOnScreenWindowList();
    make();
    EXPECT_TRUE(followed(before)) << change;
    stillAnsweredWithoutTheServer(change);
  }
}

TEST_F(X11DesktopTest, AnObservedWindowsBoundsOwnerAndManagedDisplayAreAnsweredWithoutTheServerAndFollowAMove) {
  auto& target = startTarget();
  const auto window = openObserved(target, "main");
  const auto display = desktop_->copyManagedDisplayForWindow(1, window);
  ASSERT_TRUE(display.payload);
  // Each answer, as a string to compare, read with the server paused: none may wait for it.
  const struct {
    std::string call;
    std::function<std::string()> answer;
  } calls[] = {
      {"bounds",
       [&] {
         const auto bounds = desktop_->getWindowBounds(1, window);
         if (!bounds) return "status " + std::to_string(bounds.error());
         return std::to_string(bounds->x) + "," + std::to_string(bounds->y) + " " + std::to_string(bounds->width) +
                "x" + std::to_string(bounds->height);
       }},
      // From the same readings as the bounds: a window destroyed since has both or neither until its end is heard.
      {"owner",
       [&] {
         const auto owner = desktop_->getWindowOwner(1, window);
         return owner ? std::to_string(*owner) : "status " + std::to_string(owner.error());
       }},
      {"managed display", [&] { return desktop_->copyManagedDisplayForWindow(1, window).payload.value_or("none"); }},
      {"display of its identifier", [&] { return std::to_string(desktop_->displayIDForDisplayUUID(*display.payload)); }},
  };
  const auto answers = [&] {
    std::vector<std::string> all;
    for (const auto& [call, answer] : calls) all.push_back(call + ": " + answer());
    return all;
  };
  const auto before = answers();
  session_->pauseDisplayServer();
  const auto started = std::chrono::steady_clock::now();
  const auto paused = answers();
  const auto took = std::chrono::steady_clock::now() - started;
  session_->resumeDisplayServer();
  EXPECT_EQ(paused, before);
  EXPECT_LT(took, std::chrono::milliseconds(500));

  // The bounds follow the window's move from its notice.
  ASSERT_TRUE(target.expectOk("move main 310 210"));
  EXPECT_TRUE(posted_.runUntil([&] { return answers()[0] != before[0]; }));
  EXPECT_EQ(desktop_->getWindowBounds(1, window)->x, frameOf(window).x);
}

TEST_F(X11DesktopTest, TheScreensComeFromTheReaderAndFollowTheWorkArea) {
  // Once the window manager manages a window it has set its work area: a later one is not overwritten.
  auto& target = startTarget();
  open(target, "main");
  const auto screens = desktop_->screens();
  ASSERT_EQ(screens.size(), 1u);

  // Answered without a round trip: a paused server does not hold the screens up.
  session_->pauseDisplayServer();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop_->screens(), screens);
  EXPECT_NE(desktop_->mainDisplayID(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  session_->resumeDisplayServer();

  // A new work area is read again from its notice.
  setProperty({"-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0,0,1920,1000"});
  EXPECT_TRUE(posted_.runUntil([&] {
    const auto now = desktop_->screens();
    return now.size() == 1 && now[0].visibleFrame.height == 1000;
  }));
}

TEST_F(X11DesktopTest, RaisingAnotherApplicationsWindowMakesItFrontAndActivatesIt) {
  auto& first = startTarget();
  auto& second = startTarget();
  const auto firstWindow = open(first, "one");
  const auto secondWindow = open(second, "two");
  std::vector<WorkspaceNotification> activations;
  desktop_->addObserver(workspace_notification::didActivateApplication,
                        [&](const WorkspaceNotification& notification) { activations.push_back(notification); });
  // The window manager keeps windows of its own on screen too; only the order of ours matters.
  const auto orderOfOurs = [&] {
    std::vector<std::int64_t> ours;
    for (const auto window : onScreenOrder()) {
      if (window == firstWindow || window == secondWindow) ours.push_back(window);
    }
    return ours;
  };
  ASSERT_TRUE(posted_.runUntil([&] { return orderOfOurs() == std::vector<std::int64_t>{secondWindow, firstWindow}; }));
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->frontmostApplicationProcessID() == second.processID(); }));

  ASSERT_TRUE(first.expectOk("raise one"));
  ASSERT_TRUE(posted_.runUntil([&] {
    return std::ranges::find(activations, WorkspaceNotification{"didActivateApplication", first.processID()}) !=
           activations.end();
  }));
  EXPECT_EQ(desktop_->frontmostApplicationProcessID(), first.processID());
  ASSERT_TRUE(posted_.runUntil([&] { return orderOfOurs() == std::vector<std::int64_t>{firstWindow, secondWindow}; }));
}

TEST_F(X11DesktopTest, ActivatingAWindowMakesItActiveAndItsApplicationFrontmost) {
  auto& first = startTarget();
  auto& second = startTarget();
  const auto firstWindow = open(first, "one");
  const auto secondWindow = open(second, "two");
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == static_cast<std::uint32_t>(secondWindow); }));

  EXPECT_EQ(desktop_->activateWindow(static_cast<std::uint32_t>(firstWindow)), 0);
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == static_cast<std::uint32_t>(firstWindow); }));
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->frontmostApplicationProcessID() == first.processID(); }));
  // And back, as a focus lease ending gives the focus back.
  EXPECT_EQ(desktop_->activateWindow(static_cast<std::uint32_t>(secondWindow)), 0);
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == static_cast<std::uint32_t>(secondWindow); }));

  // A window that does not exist is the server's refusal (BadWindow or BadDrawable), not a request sent.
  EXPECT_NE(desktop_->activateWindow(0x7ffffff0), 0);
}

TEST_F(X11DesktopTest, KillingTheTargetEndsItsWindowsAndReportsItsTermination) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  const auto pid = target.processID();
  std::vector<WorkspaceNotification> terminations;
  desktop_->addObserver(workspace_notification::didTerminateApplication,
                        [&](const WorkspaceNotification& notification) { terminations.push_back(notification); });
  bool destroyed = false;
  bool terminationCameFirst = false;
  ASSERT_TRUE(desktop_->observeWindow(window, [&](const WindowEvent& event) {
    if (event.kind != WindowEventKind::destroyed || destroyed) return;
    destroyed = true;
    terminationCameFirst = !terminations.empty();
  }));
  target.kill();
  ASSERT_TRUE(posted_.runUntil([&] { return destroyed && !terminations.empty(); }));
  EXPECT_EQ(terminations, (std::vector<WorkspaceNotification>{{"didTerminateApplication", pid}}));
  // Observers that take the first of the two for the window's end learn that its process ended.
  EXPECT_TRUE(terminationCameFirst);
  EXPECT_EQ(desktop_->copyWindowRecords(window), WindowRecordList{});
}

TEST_F(X11DesktopTest, SpacesFollowTheNumberOfDesktops) {
  const auto isWindowed = [&](std::uint64_t space) {
    return desktop_->spaceType(space) == GuardedResult<std::int32_t>::made(kWindowedSpaceType);
  };
  const auto isNone = [&](std::uint64_t space) {
    return desktop_->spaceType(space) == GuardedResult<std::int32_t>::made(std::nullopt);
  };
  // The window manager may still be setting its desktops up.
  ASSERT_TRUE(posted_.runUntil([&] { return isWindowed(1); }));
  std::uint64_t desktops = 1;
  while (desktops < 32 && isWindowed(desktops + 1)) ++desktops;
  ASSERT_TRUE(isNone(desktops + 1));

  const auto setDesktops = [&](std::uint64_t count) {
    auto set = ChildProcess::spawn(ExecutableFile("/usr/bin/xprop"),
                                   {"-root", "-f", "_NET_NUMBER_OF_DESKTOPS", "32c", "-set", "_NET_NUMBER_OF_DESKTOPS",
                                    std::to_string(count)},
                                   session_->clientEnvironment());
    ASSERT_TRUE(set);
    ASSERT_TRUE(set->waitForExit(kWaitLimit).value_or(std::nullopt));
  };
  // A space read before the count changes is read anew after it.
  setDesktops(desktops + 1);
  EXPECT_TRUE(posted_.runUntil([&] { return isWindowed(desktops + 1); }));
  EXPECT_TRUE(isNone(desktops + 2));
  setDesktops(desktops);
  EXPECT_TRUE(posted_.runUntil([&] { return isNone(desktops + 1); }));
  EXPECT_TRUE(isWindowed(desktops));
}

TEST_F(X11DesktopTest, PrimaryButtonPressesAnywhereReachTheGlobalMonitors) {
  std::vector<PointerEvent> presses;
  const PointerEventMask leftButton =
      pointerEventMask(PointerEventType::leftMouseDown) | pointerEventMask(PointerEventType::leftMouseUp);
  ASSERT_TRUE(desktop_->addGlobalMonitor(leftButton, [&](const PointerEvent& event) { presses.push_back(event); }));
  auto click = ChildProcess::spawn(ExecutableFile("/usr/bin/xdotool"), {"mousemove", "300", "200", "click", "1"},
                                   session_->clientEnvironment());
  ASSERT_TRUE(click);
  ASSERT_TRUE(click->waitForExit(kWaitLimit).value_or(std::nullopt));
  ASSERT_TRUE(posted_.runUntil([&] { return presses.size() == 2; }));
  // Bottom-left coordinates: y counts up from the bottom of the 1080-pixel screen.
  EXPECT_EQ(presses, (std::vector<PointerEvent>{{PointerEventType::leftMouseDown, {300, 880}},
                                                {PointerEventType::leftMouseUp, {300, 880}}}));
  EXPECT_EQ(desktop_->mouseLocation(), (DesktopPoint{300, 880}));
}

TEST_F(X11DesktopTest, KillingTheXServerUnderARunningReaderIsATypedFailureAndAStop) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  ASSERT_TRUE(desktop_->observeWindow(window, [](const WindowEvent&) {}));
  EXPECT_FALSE(desktop_->failure());

  session_->killDisplayServer();
  ASSERT_TRUE(posted_.runUntil([&] { return lost_.load(); }));
  ASSERT_TRUE(desktop_->failure());
  EXPECT_EQ(desktop_->failure()->kind, X11DesktopFailure::Kind::connectionLost);

  // Every call answers at once with its own form of failure.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop_->copyOnScreenWindowList(), std::nullopt);
  EXPECT_EQ(desktop_->copyWindowRecords(window), std::nullopt);
  EXPECT_EQ(desktop_->getWindowBounds(1, window), std::unexpected(kX11ConnectionLostStatus));
  EXPECT_EQ(desktop_->copySpaces(window).status, GuardedCallStatus::facilityMissing);
  EXPECT_TRUE(desktop_->screens().empty());
  EXPECT_EQ(desktop_->open(), std::unexpected(WindowServerOpenFailure::frameworkUnavailable));
  EXPECT_FALSE(desktop_->addGlobalMonitor(6, [](const PointerEvent&) {}));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  // Closing it stops the reader cleanly.
  desktop_.reset();
}

TEST_F(X11DesktopTest, AServerThatStopsAnsweringMakesEveryCallEndAtItsDeadline) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  auto desktop = X11Desktop::open(
      {session_->displayName(), std::chrono::milliseconds(300), posted_.poster(), nullptr, {"", "", std::nullopt}});
  ASSERT_TRUE(desktop) << desktop.error().describe();

  session_->pauseDisplayServer();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ((*desktop)->copyOnScreenWindowList(), std::nullopt);
  EXPECT_EQ((*desktop)->getWindowBounds(1, window), std::unexpected(kX11CallDeadlineStatus));
  EXPECT_EQ((*desktop)->copySpaces(window).status, GuardedCallStatus::exceptionCaught);
  EXPECT_EQ((*desktop)->frameOfWindow(window), std::unexpected(WindowManagerFrameError::timedOut));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  session_->resumeDisplayServer();

  // The connection itself is sound: once the server answers again, so do the calls.
  ASSERT_TRUE(posted_.runUntil([&] { return (*desktop)->copyWindowRecords(window).value_or(WindowRecordList{}).size() == 1; }));
  EXPECT_FALSE((*desktop)->failure());
}

TEST_F(X11DesktopTest, TheWindowManagersFrameIsReadWithTheControlsItAllows) {
  auto& target = startTarget();
  const auto window = open(target, "main");
  // A popup of the test's own that no window manager manages.
  auto connection = XcbConnection::open(session_->displayName());
  ASSERT_TRUE(connection) << connection.error().describe();
  const xcb_window_t popup = xcb_generate_id((*connection)->raw());
  const std::uint32_t overrideRedirect = 1;
  xcb_create_window((*connection)->raw(), XCB_COPY_FROM_PARENT, popup, (*connection)->root(), 10, 10, 50, 50, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
  xcb_map_window((*connection)->raw(), popup);
  xcb_flush((*connection)->raw());

  struct FrameCase {
    const char* name;
    std::uint32_t windowID;
    std::expected<WindowManagerFrame, WindowManagerFrameError> expected;
  };
  const FrameCase cases[] = {
      {"framed by openbox", window, WindowManagerFrame{false, true, WindowManagerControls{true, true, true}}},
      {"override-redirect", popup, WindowManagerFrame{true, false, std::nullopt}},
      {"no such window", popup + 1000, std::unexpected(WindowManagerFrameError::windowMissing)},
  };
  for (const auto& [name, windowID, expected] : cases) {
    SCOPED_TRACE(name);
    // Openbox frames a window a little after it maps.
    EXPECT_TRUE(posted_.runUntil([&] { return desktop_->frameOfWindow(windowID) == expected; }));
  }
}

TEST(X11DesktopOpen, ADisplayWithoutAServerOrWithoutANameIsATypedFailure) {
  for (const char* display : {":4093", ""}) {
    const auto desktop = X11Desktop::open({display, std::chrono::seconds(1), nullptr, nullptr, {"", "", std::nullopt}});
    ASSERT_FALSE(desktop) << display;
    EXPECT_EQ(desktop.error().kind, X11DesktopFailure::Kind::displayUnavailable) << display;
  }
}

}  // namespace
}  // namespace platform
