// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus) against the
// desktop target program: what the AT-SPI client reads of its windows and widgets, and what it does
// to them.
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <future>
#include <thread>

#include "foundation/concurrency/call_deadline.hpp"
#include "platform/accessibility/testing/accessibility_printing.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/testing/window_manager_state.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::DesktopTargetProgram;

class AtspiAccessibilityClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = X11Desktop::open({session_->displayName(), 2s, posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto client = AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), posted_.poster(), desktop_.get(), desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    ASSERT_TRUE(client_->isProcessTrusted()) << client_->busFailure();
  }
  void TearDown() override {
    client_.reset();
    targets_.clear();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  DesktopTargetProgram& startTarget() {
    auto target = DesktopTargetProgram::start(*session_);
    if (!target) {
      ADD_FAILURE() << target.error();
      std::abort();
    }
    targets_.push_back(std::move(*target));
    return *targets_.back();
  }

  // Opens a full window and waits until the application's tree shows it.
  std::pair<std::uint32_t, AccessibilityElement> openWindow(DesktopTargetProgram& target, const std::string& name) {
    const auto window = target.openWindow(name, "Target " + name);
    EXPECT_TRUE(window) << window.error();
    std::optional<AccessibilityElement> frame;
    EXPECT_TRUE(posted_.runUntil([&] {
      const auto application = client_->applicationElement(target.processID());
      const auto windows = client_->copyAttributeValue(application, "AXWindows");
      if (!windows) return false;
      for (const auto& candidate : windows->elementArray().value_or(std::vector<AccessibilityElement>{})) {
        if (client_->copyAttributeValue(candidate, "AXTitle") == AccessibilityValue::string("Target " + name)) {
          frame = candidate;
          return true;
        }
      }
      return false;
    })) << "the window " << name << " never showed in the accessibility tree";
    return {window.value_or(0), frame.value_or(AccessibilityElement{})};
  }

  // The first element under `root` (breadth first) with the role and, when given, the title.
  std::optional<AccessibilityElement> find(const AccessibilityElement& root, const std::string& role,
                                           const std::optional<std::string>& title = std::nullopt) {
    std::deque<AccessibilityElement> queue{root};
    for (int visited = 0; !queue.empty() && visited < 2000; ++visited) {
      const auto element = queue.front();
      queue.pop_front();
      if (client_->copyAttributeValue(element, "AXRole") == AccessibilityValue::string(role) &&
          (!title || client_->copyAttributeValue(element, "AXTitle") == AccessibilityValue::string(*title))) {
        return element;
      }
      // Rows hold nothing the tests look for; skipping them keeps the walk short.
      if (role != "AXRow" && client_->copyAttributeValue(element, "AXRole") == AccessibilityValue::string("AXList")) {
        continue;
      }
      const auto children = client_->copyAttributeValue(element, "AXChildren");
      if (!children) continue;
      for (const auto& child : children->elementArray().value_or(std::vector<AccessibilityElement>{})) {
        queue.push_back(child);
      }
    }
    return std::nullopt;
  }

  DesktopRect recordFrame(std::uint32_t window) {
    const auto records = desktop_->copyWindowRecords(window);
    if (!records || records->empty()) return {};
    return rectFromBoundsRecord(*records->front().find(window_record_key::bounds)).value_or(DesktopRect{});
  }

  DesktopRect elementFrame(const AccessibilityElement& element) {
    const auto position = client_->copyAttributeValue(element, "AXPosition");
    const auto size = client_->copyAttributeValue(element, "AXSize");
    if (!position || !size || !position->as<DesktopPoint>() || !size->as<AccessibilitySize>()) return {};
    return {position->as<DesktopPoint>()->x, position->as<DesktopPoint>()->y, size->as<AccessibilitySize>()->width,
            size->as<AccessibilitySize>()->height};
  }

  testing::PostedWork posted_;
  std::unique_ptr<DesktopSession> session_;
  std::shared_ptr<X11Desktop> desktop_;
  std::unique_ptr<AtspiAccessibilityClient> client_;
  std::vector<std::unique_ptr<DesktopTargetProgram>> targets_;
};

TEST_F(AtspiAccessibilityClientTest, TheTreeReadsInTheClientsRolesAndTheWindowIsTheX11Window) {
  auto& target = startTarget();
  const auto [window, frame] = openWindow(target, "main");
  ASSERT_EQ(frame.processID, target.processID());

  EXPECT_EQ(client_->copyAttributeValue(frame, "AXRole"), AccessibilityValue::string("AXWindow"));
  EXPECT_EQ(client_->copyAttributeValue(frame, "AXSubrole"), AccessibilityValue::string("AXStandardWindow"));
  EXPECT_EQ(client_->windowNumber(frame), window);
  EXPECT_EQ(client_->getPid(frame), target.processID());
  EXPECT_EQ(client_->copyAttributeValue(frame, "AXMinimized"), AccessibilityValue::boolean(false));
  EXPECT_TRUE(find(frame, "AXButton", "Press me"));
  EXPECT_TRUE(find(frame, "AXTextField"));
  EXPECT_TRUE(find(frame, "AXList"));

  // Its frame is the X11 outer frame, before and after the window moves.
  EXPECT_EQ(elementFrame(frame), recordFrame(window));
  ASSERT_TRUE(target.expectOk("move main 100 80"));
  ASSERT_TRUE(posted_.runUntil([&] { return recordFrame(window).x == 100; }));
  EXPECT_EQ(elementFrame(frame), recordFrame(window));

  // Writing the position or the size asks the window manager for that outer frame.
  ASSERT_EQ(client_->isAttributeSettable(frame, "AXPosition"), true);
  ASSERT_TRUE(client_->setAttributeValue(frame, "AXPosition", AccessibilityValue::point({300, 200})));
  ASSERT_TRUE(client_->setAttributeValue(frame, "AXSize", AccessibilityValue::size({500, 450})));
  EXPECT_TRUE(posted_.runUntil([&] { return recordFrame(window) == DesktopRect{300, 200, 500, 450}; }))
      << "frame " << recordFrame(window).x << "," << recordFrame(window).y << " " << recordFrame(window).width << "x"
      << recordFrame(window).height;
  EXPECT_EQ(elementFrame(frame), recordFrame(window));

  // A widget lies inside its window, where the toolkit's window-relative extents put it.
  const auto button = find(frame, "AXButton", "Press me");
  ASSERT_TRUE(button);
  const auto buttonFrame = elementFrame(*button);
  EXPECT_TRUE(recordFrame(window).contains(buttonFrame)) << buttonFrame.x << "," << buttonFrame.y;
  EXPECT_GT(buttonFrame.y, recordFrame(window).y + 20) << "below the title bar";
  EXPECT_EQ(client_->copyAttributeValue(*button, "AXWindow"), AccessibilityValue::element(frame));
  EXPECT_EQ(client_->windowNumber(*button), window);

  // The standard controls are buttons of their own; the window's "window.minimize" minimises it.
  const auto minimize = client_->copyAttributeValue(frame, "AXMinimizeButton");
  ASSERT_TRUE(minimize && minimize->as<AccessibilityElement>());
  EXPECT_EQ(client_->copyAttributeValue(*minimize->as<AccessibilityElement>(), "AXSubrole"),
            AccessibilityValue::string("AXMinimizeButton"));
  ASSERT_TRUE(client_->performAction(*minimize->as<AccessibilityElement>(), "AXPress"));
  EXPECT_TRUE(posted_.runUntil(
      [&] { return client_->copyAttributeValue(frame, "AXMinimized") == AccessibilityValue::boolean(true); }));
}

// The window's minimised state is the window manager's, by the same rule the desktop's window records
// read it: WM_STATE iconic is minimised even without _NET_WM_STATE_HIDDEN.
TEST_F(AtspiAccessibilityClientTest, AWindowIsMinimisedByItsWmStateAsTheWindowRecordsSay) {
  auto& target = startTarget();
  const auto [window, frame] = openWindow(target, "main");
  struct Case {
    std::uint32_t state;
    bool minimized;
  };
  for (const Case& c : {Case{testing::kWmStateIconic, true}, Case{testing::kWmStateNormal, false}}) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(testing::writeWmState(session_->displayName(), window, c.state));
    EXPECT_TRUE(posted_.runUntil(
        [&] { return client_->copyAttributeValue(frame, "AXMinimized") == AccessibilityValue::boolean(c.minimized); }));
  }
}

TEST_F(AtspiAccessibilityClientTest, AModalDialogIsADialogWindowAndTheFocusedWindowFollowsActivation) {
  auto& target = startTarget();
  const auto [window, frame] = openWindow(target, "main");
  const auto application = client_->applicationElement(target.processID());
  EXPECT_TRUE(posted_.runUntil(
      [&] { return client_->copyAttributeValue(application, "AXFocusedWindow") == AccessibilityValue::element(frame); }));
  const auto dialogWindow = target.command("dialog main confirm");
  ASSERT_TRUE(dialogWindow && dialogWindow->starts_with("ok opened confirm")) << dialogWindow.value_or(dialogWindow.error());
  std::optional<AccessibilityElement> dialog;
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto focused = client_->copyAttributeValue(application, "AXFocusedWindow");
    if (!focused || !focused->as<AccessibilityElement>() || *focused->as<AccessibilityElement>() == frame) return false;
    dialog = *focused->as<AccessibilityElement>();
    return true;
  })) << "the dialog never became the focused window";
  EXPECT_EQ(client_->copyAttributeValue(*dialog, "AXRole"), AccessibilityValue::string("AXWindow"));
  EXPECT_EQ(client_->copyAttributeValue(*dialog, "AXSubrole"), AccessibilityValue::string("AXDialog"));
  EXPECT_EQ(client_->copyAttributeValue(*dialog, "AXTitle"), AccessibilityValue::string("Confirm"));
  const auto dialogID = std::stoul(dialogWindow->substr(std::string("ok opened confirm ").size()));
  EXPECT_EQ(client_->windowNumber(*dialog), dialogID);
  EXPECT_EQ(elementFrame(*dialog), recordFrame(static_cast<std::uint32_t>(dialogID)));
}

TEST_F(AtspiAccessibilityClientTest, APressAValueWriteAndASelectionTakeEffect) {
  auto& target = startTarget();
  const auto frame = openWindow(target, "main").second;
  const auto button = find(frame, "AXButton", "Press me");
  ASSERT_TRUE(button);
  const auto actions = client_->copyActionNames(*button);
  ASSERT_TRUE(actions);
  EXPECT_NE(std::ranges::find(*actions, "AXPress"), actions->end());
  ASSERT_TRUE(client_->performAction(*button, "AXPress"));
  EXPECT_TRUE(posted_.runUntil([&] {
    return client_->copyAttributeValue(*button, "AXTitle") == AccessibilityValue::string("Pressed 1 time");
  }));
  EXPECT_EQ(client_->performAction(*button, "AXCancel"), std::unexpected(AccessibilityError::actionUnsupported));

  const auto entry = find(frame, "AXTextField");
  ASSERT_TRUE(entry);
  EXPECT_EQ(client_->isAttributeSettable(*entry, "AXValue"), true);
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXPlaceholderValue"), AccessibilityValue::string("Name"));
  // "😀" is one code point and two UTF-16 code units: "world" starts at unit 9.
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXValue", AccessibilityValue::string("hello 😀 world")));
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXValue"), AccessibilityValue::string("hello 😀 world"));
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXNumberOfCharacters"), AccessibilityValue::integer(14));
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXSelectedTextRange", AccessibilityValue::range({9, 5})));
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXSelectedTextRange"), AccessibilityValue::range({9, 5}));
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXSelectedText"), AccessibilityValue::string("world"));
  EXPECT_EQ(client_->setAttributeValue(*entry, "AXSelectedTextRange", AccessibilityValue::range({7, 1})),
            std::unexpected(AccessibilityError::illegalArgument))
      << "inside the surrogate pair";
  // Typed text takes the selection's place, then goes in at the caret it leaves.
  EXPECT_EQ(client_->isAttributeSettable(*entry, "AXSelectedText"), true);
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXSelectedTextRange", AccessibilityValue::range({9, 5})));
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXSelectedText", AccessibilityValue::string("мир")));
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXValue"), AccessibilityValue::string("hello 😀 мир"));
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXSelectedTextRange", AccessibilityValue::range({5, 0})));
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXSelectedText", AccessibilityValue::string(",")));
  EXPECT_EQ(client_->copyAttributeValue(*entry, "AXValue"), AccessibilityValue::string("hello, 😀 мир"));


  // The window gives the focus to its first control, the menu's button; GTK 4.8 lets no one else move
  // it (it does not offer GrabFocus).
  const auto application = client_->applicationElement(target.processID());
  const auto menu = find(frame, "AXButton", "Menu");
  ASSERT_TRUE(menu);
  EXPECT_TRUE(posted_.runUntil([&] {
    return client_->copyAttributeValue(application, "AXFocusedUIElement") == AccessibilityValue::element(*menu);
  })) << ::testing::PrintToString(client_->copyAttributeValue(application, "AXFocusedUIElement"));
  EXPECT_EQ(client_->copyAttributeValue(*menu, "AXFocused"), AccessibilityValue::boolean(true));
  // A client that saw no focus event finds it by searching the focused window.
  auto late = AtspiAccessibilityClient::open(
      {session_->sessionBusAddress(), session_->displayName(), posted_.poster(), nullptr, nullptr, 5s});
  ASSERT_TRUE(late) << late.error();
  EXPECT_EQ((*late)->copyAttributeValue(application, "AXFocusedUIElement"), AccessibilityValue::element(*menu));
  EXPECT_EQ(client_->setAttributeValue(*entry, "AXFocused", AccessibilityValue::boolean(true)),
            std::unexpected(AccessibilityError::attributeUnsupported));
}

TEST_F(AtspiAccessibilityClientTest, APasswordEntryTakesTextButNeverGivesIt) {
  auto& target = startTarget();
  const auto frame = openWindow(target, "main").second;
  std::optional<AccessibilityElement> password;
  std::deque<AccessibilityElement> queue{frame};
  while (!queue.empty() && !password) {
    const auto element = queue.front();
    queue.pop_front();
    if (client_->copyAttributeValue(element, "AXSubrole") == AccessibilityValue::string("AXSecureTextField")) {
      password = element;
      break;
    }
    if (client_->copyAttributeValue(element, "AXRole") == AccessibilityValue::string("AXList")) continue;
    for (const auto& child : client_->copyAttributeValue(element, "AXChildren")
                                 .value_or(AccessibilityValue::array({}))
                                 .elementArray()
                                 .value_or(std::vector<AccessibilityElement>{})) {
      queue.push_back(child);
    }
  }
  ASSERT_TRUE(password);
  ASSERT_TRUE(client_->setAttributeValue(*password, "AXValue", AccessibilityValue::string("hunter2")));
  ASSERT_TRUE(client_->setAttributeValue(*password, "AXSelectedTextRange", AccessibilityValue::range({0, 7})));
  for (const auto* attribute : {"AXValue", "AXSelectedText", "AXNumberOfCharacters"}) {
    EXPECT_EQ(client_->copyAttributeValue(*password, attribute), std::unexpected(AccessibilityError::noValue))
        << attribute;
  }
  const std::vector<std::string> batch{"AXRole", "AXValue"};
  const auto values = client_->copyMultipleAttributeValues(*password, batch);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->at(1), AccessibilityValue::error(AccessibilityError::noValue));
}

TEST_F(AtspiAccessibilityClientTest, ListsGiveTheirVisibleRowsAndRangesOfChildren) {
  auto& target = startTarget();
  const auto frame = openWindow(target, "main").second;
  const auto list = find(frame, "AXList");
  ASSERT_TRUE(list);
  EXPECT_EQ(client_->getAttributeValueCount(*list, "AXChildren"), 150);
  const auto visible = client_->copyAttributeValue(*list, "AXVisibleRows");
  ASSERT_TRUE(visible);
  const auto rows = visible->elementArray().value_or(std::vector<AccessibilityElement>{});
  EXPECT_GT(rows.size(), 3u);
  EXPECT_LT(rows.size(), 40u) << "only the rows inside the scrolled viewport";
  const auto range = client_->copyAttributeValues(*list, "AXChildren", 140, 20);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->size(), 10u);
  const auto all = client_->copyAttributeValue(*list, "AXChildren")->elementArray().value();
  EXPECT_EQ(range->front(), AccessibilityValue::element(all[140]));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), all.front()) << "the list shows from its top";
}

TEST_F(AtspiAccessibilityClientTest, TheListsScrollAreaGivesItsBarsAndPagesAndValueWritesMoveTheList) {
  auto& target = startTarget();
  const auto frame = openWindow(target, "main").second;
  const auto area = find(frame, "AXScrollArea");
  ASSERT_TRUE(area);
  const auto list = find(*area, "AXList");
  ASSERT_TRUE(list);
  EXPECT_EQ(client_->copyAttributeValue(*area, "AXContents"),
            AccessibilityValue::elements({*client_->copyAttributeValue(*list, "AXParent")->as<AccessibilityElement>()}))
      << "the contents are the viewport holding the list, not the bars";
  const auto vertical = client_->copyAttributeValue(*area, "AXVerticalScrollBar");
  const auto horizontal = client_->copyAttributeValue(*area, "AXHorizontalScrollBar");
  ASSERT_TRUE(vertical && vertical->as<AccessibilityElement>());
  ASSERT_TRUE(horizontal && horizontal->as<AccessibilityElement>());
  const auto bar = *vertical->as<AccessibilityElement>();
  EXPECT_EQ(client_->copyAttributeValue(bar, "AXRole"), AccessibilityValue::string("AXScrollBar"));
  EXPECT_EQ(client_->copyAttributeValue(bar, "AXOrientation"), AccessibilityValue::string("AXVerticalOrientation"));
  EXPECT_EQ(client_->copyAttributeValue(*horizontal->as<AccessibilityElement>(), "AXOrientation"),
            AccessibilityValue::string("AXHorizontalOrientation"));
  EXPECT_EQ(client_->copyAttributeValue(bar, "AXMinValue"), AccessibilityValue::real(0));
  EXPECT_EQ(client_->copyAttributeValue(bar, "AXMaxValue"), AccessibilityValue::real(1));
  EXPECT_EQ(client_->copyAttributeValue(bar, "AXValue"), AccessibilityValue::real(0)) << "the list shows from its top";
  EXPECT_EQ(client_->isAttributeSettable(bar, "AXValue"), true);
  const auto actions = client_->copyActionNames(*area);
  ASSERT_TRUE(actions);
  for (const auto* page : {"AXScrollUpByPage", "AXScrollDownByPage", "AXScrollLeftByPage", "AXScrollRightByPage"}) {
    EXPECT_NE(std::ranges::find(*actions, page), actions->end()) << page;
  }
  const auto firstShown = [&] {
    const auto rows = client_->copyAttributeValue(*list, "AXVisibleRows");
    const auto shown = rows ? rows->elementArray().value_or(std::vector<AccessibilityElement>{}) : std::vector<AccessibilityElement>{};
    return shown.empty() ? std::optional<AccessibilityElement>{} : std::optional(shown.front());
  };
  const auto position = [&] {
    const auto value = client_->copyAttributeValue(bar, "AXValue");
    return value && value->as<double>() != nullptr ? *value->as<double>() : -1.0;
  };
  const auto top = firstShown();
  ASSERT_TRUE(top);

  // At the top a page up has nowhere to go; a page down moves the list by (almost) a page, and the bar
  // says so at once.
  EXPECT_TRUE(client_->performAction(*area, "AXScrollUpByPage"));
  EXPECT_EQ(position(), 0);
  ASSERT_TRUE(client_->performAction(*area, "AXScrollDownByPage")) << "the wheel moved nothing";
  const double paged = position();
  EXPECT_GT(paged, 0.05);
  EXPECT_LT(paged, 0.15) << "about 296 of the 2,704 scrollable pixels";
  EXPECT_NE(firstShown(), top) << "other rows show now";
  // The bar's own page action, back up.
  ASSERT_TRUE(client_->performAction(bar, "AXScrollUpByPage"));
  EXPECT_NEAR(position(), 0, 1e-6);
  // A written value moves the list as near as the wheel's notches reach.
  ASSERT_TRUE(client_->setAttributeValue(bar, "AXValue", AccessibilityValue::real(0.5)));
  EXPECT_NEAR(position(), 0.5, 0.02);
  ASSERT_TRUE(client_->setAttributeValue(bar, "AXValue", AccessibilityValue::real(1)));
  EXPECT_NEAR(position(), 1, 0.02);
  EXPECT_EQ(client_->setAttributeValue(bar, "AXValue", AccessibilityValue::string("down")),
            std::unexpected(AccessibilityError::illegalArgument));
}

TEST_F(AtspiAccessibilityClientTest, AnOpenMenuAndItsItemsLieOnTheMenusOwnWindow) {
  auto& target = startTarget();
  const auto frame = openWindow(target, "main").second;
  const auto button = find(frame, "AXButton", "Menu");
  ASSERT_TRUE(button);
  ASSERT_TRUE(client_->performAction(*button, "AXPress"));
  // The menu's window: the process's popup (layer 101) with an area.
  const auto popupWindow = [&]() -> std::optional<DesktopRect> {
    for (const auto& record : desktop_->copyOnScreenWindowList().value_or(WindowRecordList{})) {
      const auto* owner = record.find(window_record_key::ownerPID);
      const auto* layer = record.find(window_record_key::layer);
      const auto* bounds = record.find(window_record_key::bounds);
      if (owner == nullptr || layer == nullptr || bounds == nullptr) continue;
      const auto popup = rectFromBoundsRecord(*bounds);
      if (owner->integerValue() == target.processID() && layer->integerValue() == 101 && popup && popup->width > 10) {
        return popup;
      }
    }
    return std::nullopt;
  };
  std::optional<DesktopRect> menuWindow;
  ASSERT_TRUE(posted_.runUntil([&] { return (menuWindow = popupWindow()).has_value(); })) << "the menu never showed";
  const auto menu = find(frame, "AXMenu");
  ASSERT_TRUE(menu) << "the menu is not in the tree";
  // A popup can be moved once after it maps, as GTK places it against its final size: the two reads are
  // compared once they agree or time runs out.
  posted_.runUntil([&] {
    menuWindow = popupWindow().value_or(*menuWindow);
    return elementFrame(*menu) == *menuWindow;
  });
  EXPECT_EQ(elementFrame(*menu), *menuWindow) << "not where GTK's extents would put it on the main window";
  const auto item = find(*menu, "AXMenuItem", "Open");
  ASSERT_TRUE(item);
  const auto itemFrame = elementFrame(*item);
  EXPECT_TRUE(menuWindow->contains(itemFrame)) << itemFrame.x << "," << itemFrame.y;
  // Every item the menu shows is among its group's visible children: their extents are the popup's, not
  // the main window's, whatever the group's ancestors on the main window measure.
  const auto parent = client_->copyAttributeValue(*item, "AXParent");
  ASSERT_TRUE(parent && parent->as<AccessibilityElement>() != nullptr);
  const auto visible = client_->copyAttributeValue(*parent->as<AccessibilityElement>(), "AXVisibleChildren");
  ASSERT_TRUE(visible) << static_cast<int>(visible.error());
  std::vector<std::string> titles;
  for (const auto& child : visible->elementArray().value_or(std::vector<AccessibilityElement>{})) {
    const auto title = client_->copyAttributeValue(child, "AXTitle");
    if (title && title->as<std::string>() != nullptr) titles.push_back(*title->as<std::string>());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"New", "Open", "Close"}));
  // Outside the menu nothing moved.
  EXPECT_TRUE(recordFrame(client_->windowNumber(frame).value_or(0)).contains(elementFrame(*button)));
}

TEST_F(AtspiAccessibilityClientTest, AStoppedTargetTimesOutWhileCallsToAnotherGoOn) {
  auto& stopped = startTarget();
  auto& running = startTarget();
  const auto stoppedFrame = openWindow(stopped, "main").second;
  const auto runningFrame = openWindow(running, "other").second;
  ASSERT_TRUE(client_->setMessagingTimeout(client_->applicationElement(stopped.processID()), 0.5));

  ASSERT_EQ(::kill(stopped.processID(), SIGSTOP), 0);
  const auto started = std::chrono::steady_clock::now();
  auto hung = std::async(std::launch::async, [&] {
    const auto title = client_->copyAttributeValue(stoppedFrame, "AXTitle");
    return std::pair{title, std::chrono::steady_clock::now() - started};
  });
  // While that call waits, another thread reads the running target, several times over.
  std::thread other([&] {
    for (int read = 0; read < 5; ++read) {
      EXPECT_EQ(client_->copyAttributeValue(runningFrame, "AXTitle"), AccessibilityValue::string("Target other"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 450ms) << "the running target's reads waited";
  });
  other.join();
  const auto [title, took] = hung.get();
  ::kill(stopped.processID(), SIGCONT);
  EXPECT_EQ(title, std::unexpected(AccessibilityError::cannotComplete));
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 1500ms);
}

// A read made for a call whose deadline comes before the target's time-out waits no longer than that
// call: alone or in a batch, and not at all once the deadline has passed.
TEST_F(AtspiAccessibilityClientTest, AStoppedTargetsReadsEndWithTheDeadlineOfTheCallTheyServe) {
  auto& stopped = startTarget();
  const auto frame = openWindow(stopped, "main").second;
  const std::vector<AccessibilityElement> elements{frame, frame};
  const std::vector<std::string> attributes{"AXRole", "AXTitle"};
  const struct {
    const char* name;
    std::chrono::milliseconds left;
  } deadlines[] = {{"300 ms left", 300ms}, {"already passed", 0ms}};
  ASSERT_EQ(::kill(stopped.processID(), SIGSTOP), 0);
  for (const auto& deadline : deadlines) {
    SCOPED_TRACE(deadline.name);
    const auto started = std::chrono::steady_clock::now();
    const foundation::BlockingCallDeadlineScope call(started + deadline.left);
    EXPECT_EQ(client_->copyAttributeValue(frame, "AXTitle"), std::unexpected(AccessibilityError::cannotComplete));
    const auto batched = client_->copyMultipleAttributeValuesOfElements(elements, attributes);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(batched.size(), elements.size());
    for (const auto& read : batched) EXPECT_EQ(read, std::unexpected(AccessibilityError::cannotComplete));
    // Two waits of the deadline's length at most, not of the target's two-second time-out.
    EXPECT_LT(took, 2 * deadline.left + 400ms);
  }
  ::kill(stopped.processID(), SIGCONT);
  EXPECT_EQ(client_->copyAttributeValue(frame, "AXTitle"), AccessibilityValue::string("Target main"));
}

TEST_F(AtspiAccessibilityClientTest, ACallToThisProcessFromTheThreadOfItsMainContextIsRefusedAtOnce) {
  // That thread would be the one to answer: the call could only wait out its time-out.
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  const auto started = std::chrono::steady_clock::now();
  const auto own = client_->copyAttributeValue(AccessibilityElement{::getpid(), ":1.1", "/org/a11y/atspi/accessible/root"},
                                               "AXRole");
  g_main_context_release(g_main_context_default());
  EXPECT_EQ(own, std::unexpected(AccessibilityError::cannotComplete));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
}

TEST_F(AtspiAccessibilityClientTest, WindowNotificationsComeFromTheWindowSystemAndFocusFromActivation) {
  auto& target = startTarget();
  const auto [window, frame] = openWindow(target, "main");
  const auto application = client_->applicationElement(target.processID());
  std::vector<std::string> heard;
  const auto observer = client_->createObserver(target.processID(), [&](const AccessibilityNotification& notification) {
    heard.push_back(notification.name);
  });
  ASSERT_TRUE(observer);
  for (const auto* name : {"AXMoved", "AXResized", "AXWindowMiniaturized", "AXUIElementDestroyed"}) {
    ASSERT_TRUE(client_->addNotification(*observer, frame, name)) << name;
  }
  ASSERT_TRUE(client_->addNotification(*observer, application, "AXFocusedWindowChanged"));
  EXPECT_EQ(client_->addNotification(*observer, frame, "AXMoved"),
            std::unexpected(AccessibilityError::notificationAlreadyRegistered));
  EXPECT_EQ(client_->addNotification(*observer, frame, "AXNoSuchThing"),
            std::unexpected(AccessibilityError::notificationUnsupported));

  const auto heardName = [&](const char* name) { return std::ranges::find(heard, name) != heard.end(); };
  ASSERT_TRUE(target.expectOk("move main 120 90"));
  EXPECT_TRUE(posted_.runUntil([&] { return heardName("AXMoved"); }));
  ASSERT_TRUE(target.openWindow("second", "Second", true));
  EXPECT_TRUE(posted_.runUntil([&] { return heardName("AXFocusedWindowChanged"); }));
  ASSERT_TRUE(target.expectOk("minimize main"));
  EXPECT_TRUE(posted_.runUntil([&] { return heardName("AXWindowMiniaturized"); }));
  ASSERT_TRUE(target.expectOk("close main"));
  EXPECT_TRUE(posted_.runUntil([&] { return heardName("AXUIElementDestroyed"); }));

  client_->destroyObserver(*observer);
  heard.clear();
  ASSERT_TRUE(target.expectOk("move second 300 300"));
  posted_.runUntil([] { return false; }, 300ms);
  EXPECT_TRUE(heard.empty());
}

TEST_F(AtspiAccessibilityClientTest, AnApplicationHearsTheChangesOfItsElementsAndNewWindows) {
  auto& target = startTarget();
  openWindow(target, "main");
  const auto application = client_->applicationElement(target.processID());
  std::vector<std::string> heard;
  const auto observer = client_->createObserver(target.processID(), [&](const AccessibilityNotification& notification) {
    if (notification.element == application) heard.push_back(notification.name);
  });
  ASSERT_TRUE(observer);
  for (const auto* name : {"AXTitleChanged", "AXLayoutChanged", "AXFocusedWindowChanged", "AXFocusedUIElementChanged",
                           "AXElementBusyChanged", "AXMenuOpened", "AXSheetCreated", "AXWindowCreated", "AXCreated",
                           "AXUIElementDestroyed"}) {
    ASSERT_TRUE(client_->addNotification(*observer, application, name)) << name;
  }
  const auto heardName = [&](const char* name) { return std::ranges::find(heard, name) != heard.end(); };
  ASSERT_TRUE(target.expectOk("title main Renamed main"));
  EXPECT_TRUE(posted_.runUntil([&] { return heardName("AXTitleChanged"); }));
  ASSERT_TRUE(target.command("dialog main confirm"));
  EXPECT_TRUE(posted_.runUntil([&] { return heardName("AXWindowCreated") && heardName("AXSheetCreated") && heardName("AXCreated"); }))
      << std::accumulate(heard.begin(), heard.end(), std::string(), [](std::string all, const std::string& name) {
           return all + " " + name;
         });
  client_->destroyObserver(*observer);
}

// Every element under the window, breadth first, read one attribute at a time.
std::vector<AccessibilityElement> treeOf(AccessibilityClient& client, const AccessibilityElement& window) {
  std::vector<AccessibilityElement> elements;
  std::deque<AccessibilityElement> queue{window};
  while (!queue.empty()) {
    elements.push_back(queue.front());
    queue.pop_front();
    const auto children = client.copyAttributeValue(elements.back(), "AXChildren");
    for (const auto& child : children ? children->elementArray().value_or(std::vector<AccessibilityElement>{})
                                      : std::vector<AccessibilityElement>{}) {
      queue.push_back(child);
    }
  }
  return elements;
}

// Several elements' attributes read in one call answer what each element's own reads answer, and a
// stopped target fails its elements of a batch once, within their time-out, while the rest read on.
TEST_F(AtspiAccessibilityClientTest, SeveralElementsReadInOneCallAnswerWhatEachElementsOwnReadsAnswer) {
  auto& target = startTarget();
  const auto window = openWindow(target, "main").second;
  auto elements = treeOf(*client_, window);
  ASSERT_GT(elements.size(), 200u) << "the whole window with its list rows";
  // An element that is gone fails on its own.
  const AccessibilityElement gone{window.processID, window.peer, "/org/a11y/atspi/accessible/gone"};
  elements.insert(elements.begin() + 3, gone);
  const std::vector<std::string> attributes{
      "AXRole",  "AXSubrole",  "AXTitle", "AXValue",    "AXEnabled", "AXFocused",           "AXPosition",
      "AXSize",  "AXChildren", "AXFrame", "AXParent",   "AXWindow",  "AXNumberOfCharacters", "AXDescription",
      "AXSelected", "AXExpanded"};

  const auto batched = client_->copyMultipleAttributeValuesOfElements(elements, attributes);
  ASSERT_EQ(batched.size(), elements.size());
  bool sawSecret = false;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    SCOPED_TRACE(elements[index].path);
    if (elements[index] == gone) {
      EXPECT_EQ(batched[index], std::unexpected(AccessibilityError::invalidUIElement));
      continue;
    }
    ASSERT_TRUE(batched[index]) << ::testing::PrintToString(batched[index]);
    ASSERT_EQ(batched[index]->size(), attributes.size());
    // GTK's overlay scroll bar narrows as it fades out, so its geometry may change between two reads. Its
    // range part is a group of its own inside it.
    const auto scrollBar = AccessibilityValue::string("AXScrollBar");
    const auto* parent = (*batched[index])[10].as<AccessibilityElement>();  // "AXParent"
    const bool animated = (*batched[index])[0] == scrollBar ||
                          (parent != nullptr && client_->copyAttributeValue(*parent, "AXRole") == scrollBar);
    const auto geometric = [&](std::size_t attribute) {
      return attributes[attribute] == "AXPosition" || attributes[attribute] == "AXSize" ||
             attributes[attribute] == "AXFrame";
    };
    if (!animated) {
      EXPECT_EQ(batched[index], client_->copyMultipleAttributeValues(elements[index], attributes));
    }
    for (std::size_t attribute = 0; attribute < attributes.size(); ++attribute) {
      if (animated && geometric(attribute)) continue;
      // The reference read is asked again once when the loaded machine let it time out: the batch is what
      // is under test here.
      auto own = client_->copyAttributeValue(elements[index], attributes[attribute]);
      if (!own && own.error() == AccessibilityError::cannotComplete) {
        own = client_->copyAttributeValue(elements[index], attributes[attribute]);
      }
      EXPECT_EQ((*batched[index])[attribute], own ? *own : AccessibilityValue::error(own.error())) << attributes[attribute];
    }
    // A password field's text stays out of a batch too.
    if ((*batched[index])[1] == AccessibilityValue::string("AXSecureTextField")) {
      sawSecret = true;
      EXPECT_EQ((*batched[index])[3], AccessibilityValue::error(AccessibilityError::noValue));
      EXPECT_EQ((*batched[index])[12], AccessibilityValue::error(AccessibilityError::noValue));
    }
  }
  EXPECT_TRUE(sawSecret) << "the window holds a password field";

  // Action names and settable checks of several elements answer what each element's own call answers.
  const auto actions = client_->copyActionNamesOfElements(elements);
  ASSERT_EQ(actions.size(), elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    EXPECT_EQ(actions[index], client_->copyActionNames(elements[index])) << elements[index].path;
  }
  for (const std::string_view attribute : {"AXSelected", "AXDisclosing", "AXValue", "AXFocused"}) {
    const auto settable = client_->isAttributeSettableOfElements(elements, attribute);
    ASSERT_EQ(settable.size(), elements.size());
    for (std::size_t index = 0; index < elements.size(); ++index) {
      EXPECT_EQ(settable[index], client_->isAttributeSettable(elements[index], attribute))
          << elements[index].path << " " << attribute;
    }
  }
  EXPECT_TRUE(std::ranges::any_of(actions, [](const auto& names) { return names && names->size() > 1; }))
      << "the window holds elements with actions";
}

TEST_F(AtspiAccessibilityClientTest, AStoppedTargetFailsItsElementsOfABatchWithinTheirTimeOutWhileTheOthersRead) {
  auto& stopped = startTarget();
  auto& running = startTarget();
  const auto stoppedWindow = openWindow(stopped, "main").second;
  const auto runningWindow = openWindow(running, "other").second;
  auto stoppedElements = treeOf(*client_, stoppedWindow);
  stoppedElements.resize(40);
  auto elements = treeOf(*client_, runningWindow);
  elements.resize(40);
  const auto runningCount = elements.size();
  elements.insert(elements.end(), stoppedElements.begin(), stoppedElements.end());
  ASSERT_TRUE(client_->setMessagingTimeout(client_->applicationElement(stopped.processID()), 0.5));
  const std::vector<std::string> attributes{"AXRole", "AXTitle", "AXPosition", "AXChildren"};

  ASSERT_EQ(::kill(stopped.processID(), SIGSTOP), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto batched = client_->copyMultipleAttributeValuesOfElements(elements, attributes);
  const auto took = std::chrono::steady_clock::now() - started;
  ::kill(stopped.processID(), SIGCONT);

  ASSERT_EQ(batched.size(), elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (index < runningCount) {
      ASSERT_TRUE(batched[index]) << index << ": " << ::testing::PrintToString(batched[index]);
      EXPECT_EQ(batched[index], client_->copyMultipleAttributeValues(elements[index], attributes)) << index;
    } else {
      EXPECT_EQ(batched[index], std::unexpected(AccessibilityError::cannotComplete)) << index;
    }
  }
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 2s) << "the stopped target's calls waited side by side, not one after another";

  // So do its action names and settable checks.
  ASSERT_EQ(::kill(stopped.processID(), SIGSTOP), 0);
  const auto namesStarted = std::chrono::steady_clock::now();
  const auto actions = client_->copyActionNamesOfElements(elements);
  const auto settable = client_->isAttributeSettableOfElements(elements, "AXSelected");
  const auto namesTook = std::chrono::steady_clock::now() - namesStarted;
  ::kill(stopped.processID(), SIGCONT);
  ASSERT_EQ(actions.size(), elements.size());
  ASSERT_EQ(settable.size(), elements.size());
  bool stoppedActionsFailed = false;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (index >= runningCount) {
      EXPECT_EQ(settable[index], std::unexpected(AccessibilityError::cannotComplete)) << index;
      // An element without actions of its own names its own without asking the target.
      if (!actions[index]) {
        EXPECT_EQ(actions[index].error(), AccessibilityError::cannotComplete) << index;
        stoppedActionsFailed = true;
        continue;
      }
    } else {
      EXPECT_EQ(settable[index], client_->isAttributeSettable(elements[index], "AXSelected")) << index;
    }
    EXPECT_EQ(actions[index], client_->copyActionNames(elements[index])) << index;
  }
  EXPECT_TRUE(stoppedActionsFailed) << "the stopped window holds elements with actions";
  EXPECT_GE(namesTook, 900ms);
  EXPECT_LT(namesTook, 3s) << "the stopped target's calls waited side by side, not one after another";
}

// An application's focused window is its own: while another application's window is active, it is the
// window of its own that was active last, not the one it opened last.
TEST_F(AtspiAccessibilityClientTest, TheFocusedWindowOfAnInactiveApplicationIsItsWindowActiveLast) {
  auto& target = startTarget();
  const auto [first, firstFrame] = openWindow(target, "first");
  const auto [second, secondFrame] = openWindow(target, "second");
  auto& other = startTarget();
  const auto [otherWindow, otherFrame] = openWindow(other, "other");
  const auto application = client_->applicationElement(target.processID());
  for (const auto& [window, frame] : {std::pair{first, firstFrame}, std::pair{second, secondFrame}, std::pair{first, firstFrame}}) {
    ASSERT_EQ(desktop_->activateWindow(window), 0);
    ASSERT_TRUE(posted_.runUntil([&, frame = frame] {
      return client_->copyAttributeValue(application, "AXFocusedWindow") == AccessibilityValue::element(frame);
    })) << "the window " << window << " never became the application's focused window";
  }
  ASSERT_EQ(desktop_->activateWindow(otherWindow), 0);
  ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == otherWindow; }));
  EXPECT_TRUE(posted_.runUntil([&] {
    const auto focused = client_->copyAttributeValue(application, "AXFocusedWindow");
    return focused && *focused == AccessibilityValue::element(firstFrame);
  }));
  const auto focused = client_->copyAttributeValue(application, "AXFocusedWindow");
  ASSERT_TRUE(focused && focused->as<AccessibilityElement>());
  EXPECT_EQ(client_->windowNumber(*focused->as<AccessibilityElement>()), first);
}

}  // namespace
}  // namespace platform
