// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the XTest pointer
// executor double-clicks a word, drags a slider and scrolls lists of the desktop target in the
// foreground (a long list by exactly its clicks, scroll after scroll), and refuses background requests, under focus leases too, and clicks on points its own open
// menu covers, with nothing reaching the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/computer_use/focus_control/testing/desktop_session_focus_leases.hpp"

#include "app/computer_use/pointer_input/pointer_target_resolver.hpp"
#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "app/computer_use/text_field_focus/testing/atspi_pointer_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

class PointerInputOnTheDesktop : public AtspiPointerFixture {
 protected:
  void SetUp() override {
    AtspiPointerFixture::SetUp();
    if (HasFatalFailure()) return;
    auto controls = target_->command("open-controls controls Pointer controls");
    ASSERT_TRUE(controls) << controls.error();
    std::istringstream words(*controls);
    std::string ok;
    std::string opened;
    std::string name;
    words >> ok >> opened >> name >> controlsID_;
    ASSERT_NE(controlsID_, 0u) << *controls;
    // GTK sizes the window at the origin before it maps it; the window manager places it when it maps it.
    ASSERT_TRUE(posted_.runUntil([&] { return isOnScreen(controlsID_); }));
  }

  std::optional<platform::DesktopRect> frameOf(std::uint32_t window) {
    const auto records = desktop_->copyWindowRecords(window);
    if (!records || records->empty()) return std::nullopt;
    const auto* bounds = records->front().find(platform::window_record_key::bounds);
    return bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
  }

  bool isOnScreen(std::uint32_t window) {
    const auto records = desktop_->copyWindowRecords(window);
    if (!records || records->empty()) return false;
    const auto* onScreen = records->front().find(platform::window_record_key::isOnScreen);
    return onScreen != nullptr && *onScreen == platform::RecordValue::boolean(true);
  }

  // The control's rectangle in window-local points (from the top-left of the window's frame), once the
  // window has laid it out.
  platform::DesktopRect bounds(const std::string& control) {
    platform::DesktopRect rect;
    std::string answer;
    const bool laidOut = posted_.runUntil([&] {
      answer = target_->command("bounds controls " + control).value_or("no answer");
      std::istringstream words(answer);
      std::string ok;
      words >> ok >> rect.x >> rect.y >> rect.width >> rect.height;
      return ok == "ok" && rect.width > 0 && rect.height > 0;
    });
    const auto frame = frameOf(controlsID_).value_or(platform::DesktopRect{});
    rect.x -= frame.x;
    rect.y -= frame.y;
    EXPECT_TRUE(laidOut) << "the " << control << " was never laid out: " << answer;
    return rect;
  }

  std::string state() { return target_->command("state controls").value_or("no answer"); }

  // From the slider's left end to three quarters of its width.
  ComputerPointerAction sliderDrag(std::int64_t durationMilliseconds) {
    const auto slider = bounds("slider");
    ComputerPointerAction drag;
    drag.kind = ComputerPointerAction::Case::drag;
    drag.from = {slider.x + 4, slider.y + slider.height / 2};
    drag.to = {slider.x + slider.width * 0.75, slider.y + slider.height / 2};
    drag.durationMilliseconds = durationMilliseconds;
    return drag;
  }

  // Waits (on the GLib loop the target's answers need nothing of) until the state holds `part`.
  bool stateShows(const std::string& part) {
    return posted_.runUntil([&] { return state().find(part) != std::string::npos; });
  }

  std::expected<void, ComputerPointerFailure> run(std::vector<ComputerPointerAction> actions,
                                                  ComputerPointerDelivery delivery = ComputerPointerDelivery::foregroundOnly) {
    return pointer_->execute({controlsID_, delivery, std::move(actions)}, {});
  }

  static std::string describe(const std::expected<void, ComputerPointerFailure>& outcome) {
    return outcome ? "delivered" : foundation::writeJson(outcome.error().jsonValue()).value_or("?");
  }

  std::uint32_t controlsID_ = 0;
};

ComputerPointerAction clickOf(ComputerPointerPoint point, std::int64_t count) {
  ComputerPointerAction click;
  click.kind = ComputerPointerAction::Case::click;
  click.point = point;
  click.count = count;
  return click;
}

TEST_F(PointerInputOnTheDesktop, ADoubleClickSelectsTheWordUnderThePointer) {
  const auto entry = bounds("entry");
  const auto clicked = run({clickOf({entry.x + 16, entry.y + entry.height / 2}, 2)});
  ASSERT_TRUE(clicked) << describe(clicked);
  EXPECT_TRUE(stateShows("selection=alpha|")) << state();
}

TEST_F(PointerInputOnTheDesktop, ADragMovesTheSlider) {
  const auto dragged = run({sliderDrag(300)});
  ASSERT_TRUE(dragged) << describe(dragged);
  EXPECT_TRUE(posted_.runUntil([&] {
    const auto text = state();
    const auto at = text.find("slider=");
    if (at == std::string::npos) return false;
    const int value = std::stoi(text.substr(at + 7));
    return value >= 60 && value <= 90;
  })) << state();
}

TEST_F(PointerInputOnTheDesktop, AScrollMovesTheList) {
  const auto list = bounds("list");
  ComputerPointerAction scroll;
  scroll.kind = ComputerPointerAction::Case::scroll;
  scroll.point = {list.x + list.width / 2, list.y + list.height / 2};
  scroll.deltaY = 300;
  const auto scrolled = run({scroll});
  ASSERT_TRUE(scrolled) << describe(scrolled);
  EXPECT_TRUE(posted_.runUntil([&] { return state().find("|scroll=0") == std::string::npos; })) << state();
}

// The desktop target's long list (the kind of list a scan reads page by page): every scroll of five
// wheel clicks reaches the list as five clicks, each once the list has redrawn after the one before, and
// moves it by five clicks' distance, two hundred times in a row, far into the list, where clicks sent in
// one burst made GTK scroll rows further. GTK's list view does so whenever it takes two clicks between the same
// two layouts: a target too starved to lay itself out in between (a loaded machine) takes even spaced
// clicks so, and of such a scroll only that it moved on is sure.
TEST_F(PointerInputOnTheDesktop, EveryOneOfTwoHundredScrollsMovesTheListByExactlyItsClicks) {
  const auto opened = target_->command("open-scrolled rows 4000 Rows");
  ASSERT_TRUE(opened) << opened.error();
  const auto listID = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
  ASSERT_TRUE(posted_.runUntil([&] { return isOnScreen(listID); }));
  const auto frame = frameOf(listID);
  ASSERT_TRUE(frame);
  const auto scrollValue = [&]() -> std::optional<double> {
    const auto answer = target_->command("scroll-position rows");
    const auto at = answer ? answer->find("value=") : std::string::npos;
    if (at == std::string::npos) return std::nullopt;
    return std::stod(answer->substr(at + 6));
  };
  // The value once two reads agree and it differs from `before`. The target answers each read after a
  // frame of its window: a list re-anchors its value at layout, which a starved target runs late.
  const auto restingValue = [&](double before) -> std::optional<double> {
    std::optional<double> last;
    std::optional<double> resting;
    posted_.runUntil(
        [&] {
          const auto now = scrollValue();
          if (now && last && *now == *last && *now != before) resting = now;
          last = now;
          return resting.has_value();
        },
        std::chrono::seconds(5), std::chrono::milliseconds(60));
    return resting;
  };
  const auto scrollDown = [&](std::int32_t clicks) {
    ComputerPointerAction scroll;
    scroll.kind = ComputerPointerAction::Case::scroll;
    scroll.point = {frame->width / 2, frame->height / 2};
    scroll.deltaY = clicks * MacOSComputerXTestEventOperations::kScrollPixelsPerWheelStep;
    return pointer_->execute({listID, ComputerPointerDelivery::foregroundOnly, {scroll}}, {});
  };
  // The clicks the list took since asked last: the server's time of each, and whether two came between
  // the same two layouts of its window.
  struct WheelClicks {
    std::vector<std::uint32_t> times;
    bool betweenTheSameLayouts = false;
  };
  const auto takeWheelClicks = [&] {
    const auto answer = target_->command("wheel-clicks rows").value_or("no answer");
    std::istringstream words(answer);
    std::string ok;
    std::string count;
    words >> ok >> count;
    EXPECT_EQ(ok, "ok") << answer;
    WheelClicks clicks;
    std::optional<std::uint64_t> lastLayouts;
    for (std::string click; words >> click;) {
      const auto separator = click.find(':');
      const auto layouts = std::stoull(click.substr(separator + 1));
      clicks.times.push_back(static_cast<std::uint32_t>(std::stoul(click.substr(0, separator))));
      clicks.betweenTheSameLayouts = clicks.betweenTheSameLayouts || lastLayouts == layouts;
      lastLayouts = layouts;
    }
    return clicks;
  };

  // Scrolls reach the list only once it is laid out: its content taller than its page.
  const auto number = [](const std::string& answer, const std::string& key) {
    const auto at = answer.find(key + "=");
    return at == std::string::npos ? 0.0 : std::stod(answer.substr(at + key.size() + 1));
  };
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto answer = target_->command("scroll-position rows");
    return answer && number(*answer, "upper") > number(*answer, "page") && number(*answer, "page") > 0;
  })) << "the list was never laid out";
  const auto start = scrollValue();
  ASSERT_EQ(start, 0.0);
  const auto once = scrollDown(1);
  ASSERT_TRUE(once) << describe(once);
  const auto clickDistance = restingValue(0);
  ASSERT_TRUE(clickDistance && *clickDistance > 0) << "one click did not move the list";
  ASSERT_EQ(takeWheelClicks().times.size(), 1u);
  double position = *clickDistance;
  int takenBetweenTheSameLayouts = 0;
  std::vector<std::uint32_t> clickGaps;  // in the server's milliseconds
  for (int step = 1; step <= 200; ++step) {
    SCOPED_TRACE("scroll " + std::to_string(step));
    const auto scrolled = scrollDown(5);
    ASSERT_TRUE(scrolled) << describe(scrolled);
    const auto value = restingValue(position);
    ASSERT_TRUE(value) << "the list did not move";
    const auto clicks = takeWheelClicks();
    ASSERT_EQ(clicks.times.size(), 5u) << "the list took " << clicks.times.size() << " clicks";
    for (std::size_t click = 1; click < clicks.times.size(); ++click) clickGaps.push_back(clicks.times[click] - clicks.times[click - 1]);
    const double expected = position + 5 * *clickDistance;
    if (clicks.betweenTheSameLayouts) {
      ++takenBetweenTheSameLayouts;
      ASSERT_GE(*value, expected) << "five clicks moved the list by " << (*value - position) / *clickDistance << " clicks";
    } else {
      ASSERT_EQ(*value, expected) << "five clicks moved the list by " << (*value - position) / *clickDistance << " clicks";
    }
    position = *value;
  }
  RecordProperty("scrollsTakenBetweenTheSameLayouts", takenBetweenTheSameLayouts);
  std::nth_element(clickGaps.begin(), clickGaps.begin() + static_cast<std::ptrdiff_t>(clickGaps.size() / 2), clickGaps.end());
  RecordProperty("medianMillisecondsBetweenClicks", static_cast<int>(clickGaps[clickGaps.size() / 2]));
}

TEST_F(PointerInputOnTheDesktop, AClickOnAPointAnotherWindowCoversIsRefused) {
  const auto controls = frameOf(controlsID_);
  ASSERT_TRUE(controls);
  // Another application's window: a window of the target's own that holds every point is where the
  // target's events go, not a cover.
  auto other = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(other) << other.error();
  const auto cover = (*other)->openWindow("cover", "Cover", true);
  ASSERT_TRUE(cover) << cover.error();
  const auto entry = bounds("entry");
  const int left = static_cast<int>(controls->x + entry.x);
  const int top = static_cast<int>(controls->y + entry.y - 20);
  ASSERT_TRUE((*other)->expectOk("move cover " + std::to_string(left) + " " + std::to_string(top)));
  // Raised as a pager raises it: the window manager may refuse a program's own request to come forward
  // (its focus-stealing prevention), which would leave the cover behind the controls.
  ASSERT_EQ(desktop_->activateWindow(*cover), 0);
  std::optional<platform::DesktopRect> covering;
  ASSERT_TRUE(posted_.runUntil([&] {
    covering = frameOf(*cover);
    return covering && controls->contains(*covering) && covering->y < controls->y + entry.maxY();
  })) << "the cover never moved over the controls";

  const ComputerPointerPoint covered{covering->x + covering->width / 2 - controls->x,
                                     std::min(covering->y + covering->height / 2, controls->y + entry.y + entry.height / 2) -
                                         controls->y};
  const MacOSComputerPointerTargetResolver resolver(*desktop_);
  // The executor's own hit test of the point, the way it routes the click.
  ASSERT_TRUE(posted_.runUntil([&] {
    const std::vector points{covered};
    const auto route = resolver.resolve(controlsID_, std::nullopt, points, true);
    return !route && route.error().kind == ComputerPointerRoutingFailure::Case::foregroundWindowMismatch;
  })) << "the cover never came on top";
  // Sent behind the user's back the click would not care what covers the point; X11 toolkits take no
  // such click, so it fails typed and the entry sees nothing.
  const auto before = state();
  const auto refused = run({clickOf(covered, 2)}, ComputerPointerDelivery::backgroundOnly);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason.kind, ComputerPointerRoutingFailure::Case::backgroundRouting) << describe(refused);
  EXPECT_EQ(refused.error().eventsSubmitted, 0);
  EXPECT_EQ(state(), before) << "the double click reached the entry";
}

TEST_F(PointerInputOnTheDesktop, AClickOnAnItemOfTheTargetsOwnOpenMenuIsRefusedWithTheMenusWindow) {
  // The main window's menu, opened by a foreground click, which brings the window in front of the controls.
  const auto main = frameOf(windowID_);
  const auto button = find("AXButton", std::nullopt, "Menu");
  ASSERT_TRUE(main && button);
  const auto buttonFrame = reader(false).readFrameRequired(*button);
  ASSERT_TRUE(buttonFrame);
  const ComputerPointerPoint onButton{buttonFrame->x + buttonFrame->width / 2 - main->x,
                                      buttonFrame->y + buttonFrame->height / 2 - main->y};
  const auto opened = pointer_->execute({windowID_, ComputerPointerDelivery::foregroundOnly, {clickOf(onButton, 1)}}, {});
  ASSERT_TRUE(opened) << describe(opened);
  std::optional<platform::AccessibilityElement> item;
  ASSERT_TRUE(posted_.runUntil([&] { return (item = find("AXMenuItem")).has_value(); })) << "the menu never opened";
  const auto itemFrame = reader(false).readFrameRequired(*item);
  ASSERT_TRUE(itemFrame);
  const platform::DesktopPoint itemCentre{itemFrame->x + itemFrame->width / 2, itemFrame->y + itemFrame->height / 2};
  // The open menu is a window of the target's own above the main window: the real pointer would land on
  // it, not on the window the request names, so the click is refused with the menu's window number and
  // nothing is chosen (an item is chosen by its own press action instead).
  std::optional<std::uint32_t> menuWindow;
  for (const auto& record : desktop_->copyOnScreenWindowList().value_or(platform::WindowRecordList{})) {
    const auto* owner = record.find(platform::window_record_key::ownerPID);
    const auto* bounds = record.find(platform::window_record_key::bounds);
    const auto frame = bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
    if (owner != nullptr && owner->integerValue() == target_->processID() && frame &&
        frameContains(*frame, itemCentre)) {
      menuWindow = static_cast<std::uint32_t>(record.find(platform::window_record_key::windowNumber)->integerValue().value_or(0));
      break;  // front to back: the first holding the point is on top
    }
  }
  ASSERT_TRUE(menuWindow && *menuWindow != windowID_) << "the item is not on a window of its own";
  const ComputerPointerPoint onItem{itemCentre.x - main->x, itemCentre.y - main->y};
  const auto refused = pointer_->execute({windowID_, ComputerPointerDelivery::foregroundOnly, {clickOf(onItem, 1)}}, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason.kind, ComputerPointerRoutingFailure::Case::foregroundWindowMismatch) << describe(refused);
  EXPECT_EQ(refused.error().reason.actualWindowID, menuWindow) << describe(refused);
  EXPECT_EQ(refused.error().eventsSubmitted, 0);
  EXPECT_EQ(target_->command("full-state main").value_or("no answer"), "ok pressed=0|chosen=|name=") << "the item was chosen";
}

TEST_F(PointerInputOnTheDesktop, BackgroundRequestsUnderFocusLeasesFailTypedAndChangeNothing) {
  auto focusLeases = DesktopSessionFocusLeases::open(session_->displayName(), *desktop_);
  ASSERT_TRUE(focusLeases) << focusLeases.error();
  const auto& leases = (*focusLeases)->leases();
  auto leased = MacOSComputerXTestPointerExecutor::open(session_->displayName(),
                                                        {*client_, clock_, *desktop_, *desktop_, *resolver_, &leases});
  ASSERT_TRUE(leased) << leased.error();

  const auto entry = bounds("entry");
  const auto list = bounds("list");
  const auto drag = sliderDrag(100);
  ComputerPointerAction scroll;
  scroll.kind = ComputerPointerAction::Case::scroll;
  scroll.point = {list.x + list.width / 2, list.y + list.height / 2};
  scroll.deltaY = 300;
  ComputerPointerAction press;
  press.kind = ComputerPointerAction::Case::press;
  press.point = {entry.x + 16, entry.y + entry.height / 2};
  press.durationMilliseconds = 50;
  ComputerPointerAction move;
  move.kind = ComputerPointerAction::Case::move;
  move.point = {list.x + 2, list.y + 2};
  const std::vector<std::vector<ComputerPointerAction>> requests = {
      {clickOf({entry.x + 16, entry.y + entry.height / 2}, 2)}, {drag}, {scroll}, {press}, {move, clickOf(press.point, 1)}};
  const std::vector<std::optional<ComputerPointerDelivery>> deliveries = {
      std::nullopt, ComputerPointerDelivery::backgroundPreferred, ComputerPointerDelivery::backgroundOnly};

  const auto before = state();
  const auto pointerBefore = desktop_->mouseLocation();
  for (const auto& delivery : deliveries) {
    for (const auto& actions : requests) {
      SCOPED_TRACE(std::string(delivery ? foundation::caseName(*delivery) : "no delivery") + ", " +
                   std::string(foundation::caseName(actions.front().kind)));
      const auto outcome = (*leased)->execute({controlsID_, delivery, actions}, {});
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().reason.kind, ComputerPointerRoutingFailure::Case::backgroundRouting) << describe(outcome);
      EXPECT_EQ(outcome.error().reason.routing.kind, ComputerScrollWindowRoutingFailure::Case::frameworkUnavailable)
          << describe(outcome);
      EXPECT_EQ(outcome.error().failedIndex, 0);
      EXPECT_EQ(outcome.error().eventsSubmitted, 0);
      EXPECT_EQ(outcome.error().deliveryPolicy, delivery);
      EXPECT_EQ(outcome.error().attemptedDelivery, std::optional(ComputerPointerResolvedDelivery::background));
    }
  }
  EXPECT_EQ(desktop_->mouseLocation(), pointerBefore) << "a background request moved the pointer";
  EXPECT_EQ(state(), before) << "a background request reached the controls";
  const auto again = leases.lease(target_->processID(), controlsID_, false, {}, std::nullopt);
  ASSERT_TRUE(again) << "a lease was left behind: " << again.error().describe();
  EXPECT_TRUE(leases.release(*again, std::nullopt));
}

}  // namespace
}  // namespace wayfern
