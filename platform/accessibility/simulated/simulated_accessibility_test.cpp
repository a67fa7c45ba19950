#include "platform/accessibility/simulated/simulated_accessibility.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/accessibility/testing/accessibility_printing.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Call = SimulatedAccessibilityCall;

constexpr std::int32_t kTargetProcess = 4242;

// Deliveries queued as a main context would hold them, run when the test says.
struct QueuedMainContext {
  std::vector<std::function<void()>> queued;
  MainContextPost post() {
    return [this](std::function<void()> work) { queued.push_back(std::move(work)); };
  }
  void run() {
    auto work = std::move(queued);
    queued.clear();
    for (auto& item : work) item();
  }
};

TEST(AccessibilityValue, KindsStayApartAndElementArraysNeedElementsOnly) {
  const AccessibilityElement button{kTargetProcess, "peer", "/button"};
  EXPECT_NE(AccessibilityValue::integer(1), AccessibilityValue::real(1));
  EXPECT_NE(AccessibilityValue::integer(1), AccessibilityValue::boolean(true));
  EXPECT_NE(AccessibilityValue::string("https://a.test"), AccessibilityValue::url("https://a.test"));
  EXPECT_NE(AccessibilityValue::string("text"), AccessibilityValue::attributedString("text"));
  EXPECT_EQ(AccessibilityValue::rect({1, 2, 3, 4}).kind(), AccessibilityValueKind::rect);
  EXPECT_EQ(AccessibilityValue::error(AccessibilityError::noValue).kind(), AccessibilityValueKind::error);
  EXPECT_EQ(AccessibilityValue::elements({button}).elementArray(), std::vector<AccessibilityElement>{button});
  EXPECT_EQ(AccessibilityValue::array({AccessibilityValue::element(button), AccessibilityValue::string("x")})
                .elementArray(),
            std::nullopt);
  EXPECT_EQ(AccessibilityValue::string("x").elementArray(), std::nullopt);
}

TEST(AccessibilityElement, EqualReferencesHashAlikeAndEveryPartTellsThemApart) {
  const AccessibilityElement element{kTargetProcess, ":1.5", "/org/a11y/atspi/accessible/7"};
  std::unordered_set<AccessibilityElement> seen{element};
  EXPECT_TRUE(seen.contains(AccessibilityElement{kTargetProcess, ":1.5", "/org/a11y/atspi/accessible/7"}));
  EXPECT_FALSE(seen.contains(AccessibilityElement{kTargetProcess + 1, ":1.5", "/org/a11y/atspi/accessible/7"}));
  EXPECT_FALSE(seen.contains(AccessibilityElement{kTargetProcess, ":1.6", "/org/a11y/atspi/accessible/7"}));
  EXPECT_FALSE(seen.contains(AccessibilityElement{kTargetProcess, ":1.5", "/org/a11y/atspi/accessible/8"}));
}

TEST(SimulatedAccessibility, SingleReadsAnswerTheTableTheTrustAndTheElementsLife) {
  SimulatedAccessibility accessibility;
  const auto application = accessibility.addApplication(kTargetProcess);
  const auto button = accessibility.addElement(kTargetProcess, "AXButton");
  const auto gone = accessibility.addElement(kTargetProcess, "AXButton");
  accessibility.setAttribute(button, "AXTitle", AccessibilityValue::string("OK"));
  accessibility.setAttributeError(button, "AXHelp", AccessibilityError::noValue);
  accessibility.destroyElement(gone);

  struct Case {
    const char* name;
    AccessibilityElement element;
    std::string attribute;
    AccessibilityResult<AccessibilityValue> expected;
  };
  const Case cases[] = {
      {"value", button, "AXTitle", AccessibilityValue::string("OK")},
      {"role given at creation", button, "AXRole", AccessibilityValue::string("AXButton")},
      {"application role", application, "AXRole", AccessibilityValue::string("AXApplication")},
      {"scripted code", button, "AXHelp", std::unexpected(AccessibilityError::noValue)},
      {"absent attribute", button, "AXValue", std::unexpected(AccessibilityError::attributeUnsupported)},
      {"destroyed element", gone, "AXRole", std::unexpected(AccessibilityError::invalidUIElement)},
      {"unknown process", accessibility.applicationElement(7), "AXRole",
       std::unexpected(AccessibilityError::invalidUIElement)},
  };
  for (const auto& c : cases) EXPECT_EQ(accessibility.copyAttributeValue(c.element, c.attribute), c.expected) << c.name;
  EXPECT_EQ(accessibility.applicationElement(kTargetProcess), application);
  EXPECT_EQ(accessibility.attributeReadCount(button, "AXTitle"), 1u);
  EXPECT_EQ(accessibility.callCount(Call::copyAttributeValue), std::size(cases));

  accessibility.setTrusted(false);
  EXPECT_FALSE(accessibility.isProcessTrusted());
  EXPECT_EQ(accessibility.copyAttributeValue(button, "AXTitle"), std::unexpected(AccessibilityError::apiDisabled));
  EXPECT_EQ(accessibility.createObserver(kTargetProcess, {}), std::unexpected(AccessibilityError::apiDisabled));
  EXPECT_EQ(accessibility.attributeReadCount(button, "AXTitle"), 1u) << "an untrusted call reaches no target";
}

TEST(SimulatedAccessibility, AMultipleReadIsOneCallWithErrorsInPlaceOrNotOfferedAtAll) {
  SimulatedAccessibility accessibility;
  accessibility.addApplication(kTargetProcess);
  const auto field = accessibility.addElement(kTargetProcess, "AXTextField");
  accessibility.setAttribute(field, "AXValue", AccessibilityValue::string("hello"));
  accessibility.setAttributeError(field, "AXPlaceholderValue", AccessibilityError::noValue);
  const std::vector<std::string> asked{"AXRole", "AXValue", "AXPlaceholderValue", "AXDescription"};

  EXPECT_EQ(accessibility.copyMultipleAttributeValues(field, asked),
            (std::vector<AccessibilityValue>{AccessibilityValue::string("AXTextField"),
                                             AccessibilityValue::string("hello"),
                                             AccessibilityValue::error(AccessibilityError::noValue),
                                             AccessibilityValue::error(AccessibilityError::attributeUnsupported)}));
  EXPECT_EQ(accessibility.callCount(field), 1u);
  EXPECT_EQ(accessibility.attributeReadCount(field, "AXValue"), 1u);

  accessibility.failNextCalls(Call::copyMultipleAttributeValues, AccessibilityError::notImplemented,
                              kEverySimulatedCall);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(accessibility.copyMultipleAttributeValues(field, asked),
              std::unexpected(AccessibilityError::notImplemented));
  }
  EXPECT_EQ(accessibility.copyAttributeValue(field, "AXValue"), AccessibilityValue::string("hello"));
}

TEST(SimulatedAccessibility, CountsAndRangedReadsOfArrayAttributes) {
  SimulatedAccessibility accessibility;
  accessibility.addApplication(kTargetProcess);
  const auto list = accessibility.addElement(kTargetProcess, "AXList");
  std::vector<AccessibilityElement> rows;
  for (int row = 0; row < 5; ++row) rows.push_back(accessibility.addElement(kTargetProcess, "AXRow"));
  accessibility.setAttribute(list, "AXChildren", AccessibilityValue::elements(rows));
  EXPECT_EQ(accessibility.getAttributeValueCount(list, "AXChildren"), 5);
  EXPECT_EQ(accessibility.getAttributeValueCount(list, "AXRole"), std::unexpected(AccessibilityError::illegalArgument));

  struct Case {
    std::int64_t index;
    std::int64_t maximumCount;
    AccessibilityResult<std::vector<AccessibilityElement>> expected;
  };
  const Case cases[] = {
      {0, 2, std::vector{rows[0], rows[1]}},
      {3, 100, std::vector{rows[3], rows[4]}},
      {4, 1, std::vector{rows[4]}},
      {5, 1, std::unexpected(AccessibilityError::illegalArgument)},
      {-1, 1, std::unexpected(AccessibilityError::illegalArgument)},
      {0, 0, std::unexpected(AccessibilityError::illegalArgument)},
  };
  for (const auto& c : cases) {
    const auto values = accessibility.copyAttributeValues(list, "AXChildren", c.index, c.maximumCount);
    if (!c.expected) {
      EXPECT_EQ(values, std::unexpected(c.expected.error())) << c.index << "+" << c.maximumCount;
      continue;
    }
    ASSERT_TRUE(values) << c.index << "+" << c.maximumCount;
    EXPECT_EQ(AccessibilityValue::array(*values).elementArray(), *c.expected) << c.index << "+" << c.maximumCount;
  }
}

TEST(SimulatedAccessibility, WritesNeedASettableAttributeAndActionsRunTheirEffects) {
  SimulatedAccessibility accessibility;
  accessibility.addApplication(kTargetProcess);
  const auto field = accessibility.addElement(kTargetProcess, "AXTextField");
  const auto button = accessibility.addElement(kTargetProcess, "AXButton");
  accessibility.setAttribute(field, "AXValue", AccessibilityValue::string("old"), true);
  accessibility.setAttribute(field, "AXTitle", AccessibilityValue::string("Name"));
  accessibility.setAttribute(button, "AXTitle", AccessibilityValue::string("Pressed 0"));
  accessibility.setActions(button, {"AXPress", "AXShowMenu"});
  int presses = 0;
  accessibility.setActionEffect(button, "AXPress", [&]() -> AccessibilityResult<void> {
    accessibility.setAttribute(button, "AXTitle", AccessibilityValue::string("Pressed " + std::to_string(++presses)));
    return {};
  });
  accessibility.setActionEffect(button, "AXShowMenu",
                                [] { return AccessibilityResult<void>(std::unexpected(AccessibilityError::cannotComplete)); });

  EXPECT_EQ(accessibility.isAttributeSettable(field, "AXValue"), true);
  EXPECT_EQ(accessibility.isAttributeSettable(field, "AXTitle"), false);
  EXPECT_EQ(accessibility.isAttributeSettable(field, "AXNope"), std::unexpected(AccessibilityError::attributeUnsupported));
  EXPECT_TRUE(accessibility.setAttributeValue(field, "AXValue", AccessibilityValue::string("new")));
  EXPECT_EQ(accessibility.copyAttributeValue(field, "AXValue"), AccessibilityValue::string("new"));
  EXPECT_EQ(accessibility.setAttributeValue(field, "AXTitle", AccessibilityValue::string("x")),
            std::unexpected(AccessibilityError::attributeUnsupported));
  EXPECT_EQ(accessibility.copyAttributeNames(field), (std::vector<std::string>{"AXRole", "AXValue", "AXTitle"}));

  EXPECT_EQ(accessibility.copyActionNames(button), (std::vector<std::string>{"AXPress", "AXShowMenu"}));
  EXPECT_TRUE(accessibility.performAction(button, "AXPress"));
  EXPECT_EQ(accessibility.copyAttributeValue(button, "AXTitle"), AccessibilityValue::string("Pressed 1"));
  EXPECT_EQ(accessibility.performAction(button, "AXShowMenu"), std::unexpected(AccessibilityError::cannotComplete));
  EXPECT_EQ(accessibility.performAction(button, "AXCancel"), std::unexpected(AccessibilityError::actionUnsupported));
  EXPECT_EQ(presses, 1);
}

TEST(SimulatedAccessibility, SlowAndSilentTargetsTakeVirtualTimeUpToTheMessagingTimeout) {
  foundation::VirtualClock clock;
  SimulatedAccessibility accessibility(&clock);
  const auto application = accessibility.addApplication(kTargetProcess);
  const auto window = accessibility.addElement(kTargetProcess, "AXWindow");
  accessibility.setAttribute(window, "AXTitle", AccessibilityValue::string("Main"));

  struct Case {
    const char* name;
    std::chrono::nanoseconds latency;
    bool neverAnswers;
    double applicationTimeout;  // seconds, 0: the default
    double elementTimeout;
    std::chrono::nanoseconds expectedTime;
    bool expectedAnswer;
  };
  const Case cases[] = {
      {"quick", 30ms, false, 0, 0, 30ms, true},
      {"slower than the default", 3s, false, 0, 0, kDefaultAccessibilityMessagingTimeout, false},
      {"the application's time-out", 300ms, false, 0.2, 0, 200ms, false},
      {"the element's time-out wins", 300ms, false, 0.2, 0.5, 300ms, true},
      {"never answers", 0ms, true, 0, 0.5, 500ms, false},
  };
  for (const auto& c : cases) {
    accessibility.setCallLatency(kTargetProcess, c.latency);
    accessibility.setNeverAnswers(kTargetProcess, c.neverAnswers);
    ASSERT_TRUE(accessibility.setMessagingTimeout(application, c.applicationTimeout)) << c.name;
    ASSERT_TRUE(accessibility.setMessagingTimeout(window, c.elementTimeout)) << c.name;
    const auto before = clock.now();
    const auto title = accessibility.copyAttributeValue(window, "AXTitle");
    EXPECT_EQ(clock.now() - before, c.expectedTime) << c.name;
    EXPECT_EQ(title.has_value(), c.expectedAnswer) << c.name;
    if (!c.expectedAnswer) {
      EXPECT_EQ(title, std::unexpected(AccessibilityError::cannotComplete)) << c.name;
    }
  }
  EXPECT_EQ(accessibility.setMessagingTimeout(window, -1), std::unexpected(AccessibilityError::illegalArgument));
  EXPECT_EQ(accessibility.setMessagingTimeout(window, std::nan("")),
            std::unexpected(AccessibilityError::illegalArgument));
}

TEST(SimulatedAccessibility, AWindowElementIsTheDesktopWindowAndHearsItsEvents) {
  SimulatedDesktop desktop;
  desktop.addWindow({.windowID = 31, .ownerProcessID = kTargetProcess, .bounds = {100, 120, 640, 480}});
  QueuedMainContext mainContext;
  SimulatedAccessibility accessibility(nullptr, &desktop, mainContext.post());
  accessibility.addApplication(kTargetProcess);
  const auto window = accessibility.addWindowElement(kTargetProcess, 31);

  EXPECT_EQ(accessibility.windowNumber(window), 31u);
  EXPECT_EQ(accessibility.copyAttributeValue(window, "AXPosition"), AccessibilityValue::point({100, 120}));
  EXPECT_EQ(accessibility.copyAttributeValue(window, "AXSize"), AccessibilityValue::size({640, 480}));
  EXPECT_EQ(accessibility.isAttributeSettable(window, "AXPosition"), true);

  std::vector<std::string> heard;
  const auto observer =
      accessibility.createObserver(kTargetProcess, [&](const AccessibilityNotification& notification) {
        EXPECT_EQ(notification.element, window);
        heard.push_back(notification.name);
      });
  ASSERT_TRUE(observer);
  for (const auto* name : {"AXMoved", "AXResized", "AXWindowMiniaturized", "AXUIElementDestroyed"}) {
    ASSERT_TRUE(accessibility.addNotification(*observer, window, name)) << name;
  }

  ASSERT_TRUE(accessibility.setAttributeValue(window, "AXPosition", AccessibilityValue::point({10, 20})));
  EXPECT_EQ(desktop.window(31)->bounds, (DesktopRect{10, 20, 640, 480}));
  EXPECT_EQ(accessibility.setAttributeValue(window, "AXSize", AccessibilityValue::point({1, 1})),
            std::unexpected(AccessibilityError::illegalArgument));
  desktop.resizeWindow(31, 800, 600);
  EXPECT_EQ(accessibility.copyAttributeValue(window, "AXSize"), AccessibilityValue::size({800, 600}));
  desktop.setMinimized(31, true);
  EXPECT_EQ(accessibility.copyAttributeValue(window, "AXMinimized"), AccessibilityValue::boolean(true));
  EXPECT_TRUE(heard.empty()) << "deliveries wait for the main context";
  mainContext.run();
  EXPECT_EQ(heard, (std::vector<std::string>{"AXMoved", "AXResized", "AXWindowMiniaturized"}));

  desktop.closeWindow(31);
  mainContext.run();
  EXPECT_EQ(heard.back(), "AXUIElementDestroyed");
  EXPECT_EQ(accessibility.windowNumber(window), std::unexpected(AccessibilityError::invalidUIElement));
  EXPECT_EQ(accessibility.copyAttributeValue(window, "AXPosition"), std::unexpected(AccessibilityError::invalidUIElement));
}

TEST(SimulatedAccessibility, ObserversAreToldOnlyWhatTheyAddedAndNothingOnceGone) {
  QueuedMainContext mainContext;
  SimulatedAccessibility accessibility(nullptr, nullptr, mainContext.post());
  const auto application = accessibility.addApplication(kTargetProcess);
  const auto window = accessibility.addElement(kTargetProcess, "AXWindow");
  int focusChanges = 0;
  const auto observer = accessibility.createObserver(kTargetProcess, [&](const AccessibilityNotification& notification) {
    if (notification.name == "AXFocusedWindowChanged") ++focusChanges;
  });
  ASSERT_TRUE(observer);

  struct Case {
    const char* name;
    AccessibilityResult<void> answer;
    AccessibilityResult<void> expected;
  };
  const Case cases[] = {
      {"first add", accessibility.addNotification(*observer, application, "AXFocusedWindowChanged"), {}},
      {"second add", accessibility.addNotification(*observer, application, "AXFocusedWindowChanged"),
       std::unexpected(AccessibilityError::notificationAlreadyRegistered)},
      {"unknown observer", accessibility.addNotification(*observer + 100, application, "AXFocusedWindowChanged"),
       std::unexpected(AccessibilityError::invalidObserver)},
      {"remove what was never added", accessibility.removeNotification(*observer, window, "AXMoved"),
       std::unexpected(AccessibilityError::notificationNotRegistered)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer, c.expected) << c.name;
  EXPECT_EQ(accessibility.createObserver(0, {}), std::unexpected(AccessibilityError::illegalArgument));

  accessibility.postNotification(application, "AXFocusedWindowChanged");
  accessibility.postNotification(window, "AXFocusedWindowChanged");  // added for the application only
  mainContext.run();
  EXPECT_EQ(focusChanges, 1);

  accessibility.postNotification(application, "AXFocusedWindowChanged");
  accessibility.destroyObserver(*observer);
  mainContext.run();
  EXPECT_EQ(focusChanges, 1) << "a delivery on its way when the observer went is dropped";
  EXPECT_EQ(accessibility.observerCount(), 0u);
}

TEST(SimulatedAccessibility, AChangedIdentityLeavesTheOldReferenceInvalid) {
  SimulatedAccessibility accessibility;
  const auto application = accessibility.addApplication(kTargetProcess);
  const auto window = accessibility.addElement(kTargetProcess, "AXWindow");
  accessibility.setAttribute(window, "AXTitle", AccessibilityValue::string("Main"));
  accessibility.setWindowNumber(window, 77);

  const auto renewed = accessibility.changeIdentity(window);
  EXPECT_NE(renewed, window);
  EXPECT_EQ(accessibility.copyAttributeValue(window, "AXTitle"), std::unexpected(AccessibilityError::invalidUIElement));
  EXPECT_EQ(accessibility.getPid(window), std::unexpected(AccessibilityError::invalidUIElement));
  EXPECT_EQ(accessibility.copyAttributeValue(renewed, "AXTitle"), AccessibilityValue::string("Main"));
  EXPECT_EQ(accessibility.windowNumber(renewed), 77u);
  EXPECT_EQ(accessibility.getPid(renewed), kTargetProcess);

  const auto renewedApplication = accessibility.changeIdentity(application);
  EXPECT_EQ(accessibility.applicationElement(kTargetProcess), renewedApplication);
}

}  // namespace
}  // namespace platform
