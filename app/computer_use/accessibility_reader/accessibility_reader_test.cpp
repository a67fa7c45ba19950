#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/accessibility_reader/settable_attribute_reading.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class AccessibilityReaderTest : public ReaderFixture {};

TEST_F(AccessibilityReaderTest, EveryReadAtTheDeadlineFailsBeforeCallingTheTarget) {
  const auto button = element("AXButton");
  auto reader = plainReader(0s);
  const std::vector<std::pair<std::string, std::function<std::optional<Failure>()>>> reads{
      {"readAttributeValue", [&] { return reader.readAttributeValue(button, "AXTitle", Attribute::title).error(); }},
      {"readBool", [&] { return reader.readBool(button, "AXEnabled", Attribute::enabled).error(); }},
      {"isHidden", [&] { return reader.isHidden(button).error(); }},
      {"readFrame", [&] { return reader.readFrame(button).error(); }},
      {"isAttributeSettable", [&] { return reader.isAttributeSettable(button, "AXValue", Attribute::value).error(); }},
      {"readActionNames", [&] { return reader.readActionNames(button).error(); }},
      {"readScrollBars", [&] { return reader.readScrollBars(button).error(); }},
      {"readChildren", [&] { return reader.readChildren(button).error(); }},
  };
  for (const auto& [name, read] : reads) {
    EXPECT_EQ(read(), Failure(Failure::Case::deadlineExceeded, kWindow)) << name;
  }
  EXPECT_EQ(accessibility.callCount(button), 0u);

  // One instant before the deadline a read may still start.
  auto early = plainReader(1ns);
  EXPECT_TRUE(early.readAttributeValue(button, "AXTitle", Attribute::title));
}

TEST_F(AccessibilityReaderTest, ReadAheadKeepsWhatTheSingleReadsWouldFind) {
  struct Case {
    std::string name;
    bool observing;
    bool callFails;
    std::size_t singleReads;  // of the title, after the read ahead
  };
  const Case cases[] = {
      {"within an observation the title is kept", true, false, 0},
      {"a plain reader keeps nothing and asks nothing ahead", false, false, 1},
      {"an element whose call failed keeps nothing", true, true, 1},
  };
  const std::vector<std::string> names{"AXTitle", "AXRole"};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const auto button = element("AXButton");
    accessibility.setAttribute(button, "AXTitle", Value::string("OK"));
    const auto reader = entry.observing ? observingReader() : plainReader();
    if (entry.callFails) accessibility.failNextCalls(Call::copyMultipleAttributeValues, platform::AccessibilityError::cannotComplete);
    const auto aheadCalls = accessibility.callCount(Call::copyMultipleAttributeValues);
    reader.readAhead(std::vector{button}, names);
    EXPECT_EQ(accessibility.callCount(Call::copyMultipleAttributeValues) - aheadCalls, entry.observing ? 1u : 0u);
    const auto singles = accessibility.callCount(Call::copyAttributeValue);
    const auto title = reader.readAttributeValue(button, "AXTitle", Attribute::title);
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, std::optional<std::string>("OK"));
    EXPECT_EQ(accessibility.callCount(Call::copyAttributeValue) - singles, entry.singleReads);
  }
}

TEST_F(AccessibilityReaderTest, ActionsReadAheadAnswerTheSingleReadsWithinAnObservation) {
  struct Case {
    std::string name;
    bool observing;
    bool callsFail;
    // Of the action names and the settable checks ("AXDisclosing" for the action names, "AXSelected"),
    // after the read ahead.
    std::size_t singleCalls;
  };
  const Case cases[] = {
      {"within an observation both are kept", true, false, 0},
      {"a plain reader keeps nothing and asks nothing ahead", false, false, 3},
      {"an element whose calls failed keeps nothing", true, true, 3},
  };
  const std::vector<std::string> names{"AXHidden", "AXSelected", "AXDisclosing"};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const auto row = element("AXRow");
    accessibility.setActions(row, {"AXShowMenu"});
    accessibility.setAttribute(row, "AXSelected", Value::boolean(false), true);
    accessibility.setAttribute(row, "AXDisclosing", Value::boolean(false), true);
    const auto reader = entry.observing ? observingReader() : plainReader();
    reader.readAhead(std::vector{row}, names);
    if (entry.callsFail) {
      accessibility.failNextCalls(Call::copyActionNames, platform::AccessibilityError::cannotComplete);
      accessibility.failNextCalls(Call::isAttributeSettable, platform::AccessibilityError::cannotComplete, 2);
    }
    reader.readActionsAhead(std::vector{row});
    const auto before = accessibility.callCount(Call::copyActionNames) + accessibility.callCount(Call::isAttributeSettable);
    EXPECT_EQ(reader.readActionNames(row), (std::vector<std::string>{"AXShowMenu", "AXExpand"}));
    EXPECT_EQ(reader.isAttributeSettable(row, "AXSelected", Attribute::selected), true);
    const auto after = accessibility.callCount(Call::copyActionNames) + accessibility.callCount(Call::isAttributeSettable);
    EXPECT_EQ(after - before, entry.singleCalls);
  }
}

TEST_F(AccessibilityReaderTest, ACancelledTaskStopsTheReadWithCancelled) {
  const auto button = element("AXButton");
  std::stop_source stop;
  auto reader = plainReader();
  reader.cancellation = stop.get_token();
  stop.request_stop();
  EXPECT_EQ(reader.readAttributeValue(button, "AXTitle", Attribute::title).error(),
            Failure(Failure::Case::cancelled, kWindow));
}

struct TextReadCase {
  std::string name;
  std::function<void(platform::SimulatedAccessibility&, const platform::AccessibilityElement&)> arrange;
  bool observing;
  std::optional<std::string> text;
  std::optional<ComputerInspectFailure> failure;
  std::int64_t recorded;  // unavailable "title" reads
};

TEST_F(AccessibilityReaderTest, TextReadsAnswerTextFormsAndTellAbsenceFromFailure) {
  using Sim = platform::SimulatedAccessibility;
  const auto setValue = [](Value value) {
    return [value](Sim& sim, const Element& target) { sim.setAttribute(target, "AXTitle", value); };
  };
  const auto setError = [](Error error) {
    return [error](Sim& sim, const Element& target) { sim.setAttributeError(target, "AXTitle", error); };
  };
  const std::vector<TextReadCase> cases{
      {"string", setValue(Value::string("OK")), false, "OK", {}, 0},
      {"number", setValue(Value::integer(3)), false, "3", {}, 0},
      {"real number", setValue(Value::real(2.5)), false, "2.5", {}, 0},
      {"url", setValue(Value::url("https://a.test/x")), false, "https://a.test/x", {}, 0},
      {"point, observing", setValue(Value::point({1, 2})), true, std::nullopt, {}, 0},
      {"element, plain", setValue(Value::element({kTarget, "p", "/x"})), false, std::nullopt, {}, 0},
      {"element, observing", setValue(Value::element({kTarget, "p", "/x"})), true, std::nullopt, {}, 1},
      {"illegal argument, plain", setError(Error::illegalArgument), false, std::nullopt, {}, 0},
      {"no value", setError(Error::noValue), false, std::nullopt, {}, 0},
      {"generic failure", setError(Error::failure), false, std::nullopt, {}, 0},
      {"cannot complete, plain", setError(Error::cannotComplete), false, std::nullopt,
       readFailed(Attribute::title, AccessibilityFailureCode::Case::cannotComplete), 0},
      {"cannot complete, observing", setError(Error::cannotComplete), true, std::nullopt, {}, 1},
      {"api disabled, observing", setError(Error::apiDisabled), true, std::nullopt,
       readFailed(Attribute::title, AccessibilityFailureCode::Case::apiDisabled), 0},
  };
  for (const auto& testCase : cases) {
    const auto target = element("AXButton");
    testCase.arrange(accessibility, target);
    const auto reader = testCase.observing ? observingReader() : plainReader();
    const auto text = reader.readAttributeValue(target, "AXTitle", Attribute::title);
    if (testCase.failure) {
      EXPECT_EQ(text.error(), *testCase.failure) << testCase.name;
    } else {
      ASSERT_TRUE(text) << testCase.name;
      EXPECT_EQ(*text, testCase.text) << testCase.name;
    }
    if (testCase.observing) {
      const auto& counts = diagnostics->unavailableAttributes();
      EXPECT_EQ(counts.contains("title") ? counts.at("title") : 0, testCase.recorded) << testCase.name;
    }
  }
}

TEST_F(AccessibilityReaderTest, BooleanReadsAndTheHiddenFlag) {
  const auto target = element("AXButton");
  accessibility.setAttribute(target, "AXEnabled", Value::string("yes"));
  EXPECT_EQ(plainReader().readBool(target, "AXEnabled", Attribute::enabled).error(), valueInvalid(Attribute::enabled));
  EXPECT_EQ(observingReader().readBool(target, "AXEnabled", Attribute::enabled).value(), std::optional<bool>{});
  EXPECT_EQ(diagnostics->unavailableAttributes().at("enabled"), 1);

  accessibility.setAttributeError(target, "AXHidden", Error::illegalArgument);
  EXPECT_EQ(plainReader().isHidden(target), false);
  accessibility.setAttribute(target, "AXHidden", Value::boolean(true));
  EXPECT_EQ(plainReader().isHidden(target), true);
  accessibility.setAttributeError(target, "AXHidden", Error::failure);
  EXPECT_EQ(plainReader().isHidden(target).error(), readFailed(Attribute::hidden, AccessibilityFailureCode::Case::failure))
      << "a generic failure is no absence for the hidden flag";
}

TEST_F(AccessibilityReaderTest, FramesNeedAFinitePositiveSizeAndTheRequiredFrameAlwaysFails) {
  struct FrameCase {
    std::string name;
    Value position;
    Value size;
    std::optional<platform::DesktopRect> frame;
  };
  const std::vector<FrameCase> cases{
      {"good", Value::point({10, 20}), Value::size({30, 40}), platform::DesktopRect{10, 20, 30, 40}},
      {"zero width", Value::point({10, 20}), Value::size({0, 40}), std::nullopt},
      {"infinite", Value::point({INFINITY, 20}), Value::size({30, 40}), std::nullopt},
      {"size as a point", Value::point({10, 20}), Value::point({30, 40}), std::nullopt},
  };
  for (const auto& testCase : cases) {
    const auto target = element("AXButton");
    accessibility.setAttribute(target, "AXPosition", testCase.position);
    accessibility.setAttribute(target, "AXSize", testCase.size);
    EXPECT_EQ(plainReader().readFrame(target).value(), testCase.frame) << testCase.name;
    if (!testCase.frame) {
      EXPECT_EQ(observingReader().readFrameRequired(target).error(), valueInvalid(Attribute::windowFrame))
          << testCase.name << ": diagnostics do not soften the required frame";
    }
  }
}

TEST_F(AccessibilityReaderTest, ActionNamesGetTheDisclosureActionOnceAndSoftCodesPerMode) {
  const auto row = element("AXRow");
  accessibility.setActions(row, {"AXShowMenu"});
  accessibility.setAttribute(row, "AXDisclosing", Value::boolean(false), true);
  EXPECT_EQ(plainReader().readActionNames(row), (std::vector<std::string>{"AXShowMenu", "AXExpand"}));
  EXPECT_EQ(plainReader().readActionNames(row, true), std::vector<std::string>{"AXShowMenu"});
  accessibility.setAttribute(row, "AXDisclosing", Value::boolean(true), true);
  EXPECT_EQ(plainReader().readActionNames(row), (std::vector<std::string>{"AXShowMenu", "AXCollapse"}));
  accessibility.setActions(row, {"AXCollapse"});
  EXPECT_EQ(plainReader().readActionNames(row), std::vector<std::string>{"AXCollapse"});
  accessibility.setAttribute(row, "AXDisclosing", Value::boolean(false), false);
  EXPECT_EQ(plainReader().readActionNames(row), std::vector<std::string>{"AXCollapse"}) << "not settable: nothing added";

  const auto button = element("AXButton");
  accessibility.failNextCalls(Call::copyActionNames, Error::failure, 2);
  EXPECT_EQ(plainReader().readActionNames(button), std::vector<std::string>{});
  EXPECT_EQ(observingReader().readActionNames(button), std::vector<std::string>{});
  accessibility.failNextCalls(Call::copyActionNames, Error::cannotComplete, 2);
  EXPECT_EQ(plainReader().readActionNames(button).error(),
            readFailed(Attribute::actionNames, AccessibilityFailureCode::Case::cannotComplete));
  EXPECT_EQ(observingReader().readActionNames(button), std::vector<std::string>{});
  EXPECT_EQ(diagnostics->unavailableAttributes().at("actionNames"), 1);
}

TEST_F(AccessibilityReaderTest, ScrollBarsAreListedHorizontalFirst) {
  const auto area = element("AXScrollArea");
  accessibility.setAttribute(area, "AXVerticalScrollBar", Value::element(element("AXScrollBar")));
  accessibility.setAttribute(area, "AXHorizontalScrollBar", Value::element(element("AXScrollBar")));
  EXPECT_EQ(plainReader().readScrollBars(area),
            (std::vector<ComputerScrollAxis>{ComputerScrollAxis::horizontal, ComputerScrollAxis::vertical}));
  accessibility.setAttribute(area, "AXHorizontalScrollBar", Value::string("bar"));
  EXPECT_EQ(plainReader().readScrollBars(area).error(), valueInvalid(Attribute::horizontalScrollBar));
  EXPECT_EQ(observingReader().readScrollBars(area), std::vector<ComputerScrollAxis>{ComputerScrollAxis::vertical});
}

TEST_F(AccessibilityReaderTest, SettableAttributesAreSortedWithTheirReadStatus) {
  const auto field = element("AXTextField");
  accessibility.setAttribute(field, "AXValue", Value::string("hello"), true);
  accessibility.setAttribute(field, "AXFocused", Value::boolean(false), true);
  accessibility.setAttributeError(field, "AXSelectedTextRange", Error::noValue);
  accessibility.setSettable(field, "AXSelectedTextRange", true);
  const auto settable = readSettableAttributes(plainReader(), field);
  ASSERT_TRUE(settable);
  ASSERT_EQ(settable->size(), 3u);
  EXPECT_EQ((*settable)[0].name, "AXFocused");
  EXPECT_EQ((*settable)[0].valueType, ComputerAccessibilityValueType::boolean);
  EXPECT_EQ((*settable)[1].name, "AXSelectedTextRange");
  EXPECT_EQ((*settable)[1].valueReadStatus, "noValue");
  EXPECT_EQ((*settable)[1].nativeCode, -25212);
  EXPECT_EQ((*settable)[2].name, "AXValue");
  EXPECT_EQ((*settable)[2].nativeType, "string");
}

TEST_F(AccessibilityReaderTest, ATargetThatNeverAnswersFailsWithinItsDeadline) {
  std::vector<Element> buttons;
  for (int i = 0; i < 100; ++i) buttons.push_back(element("AXButton"));
  accessibility.setNeverAnswers(kTarget, true);
  const auto start = clock.now();
  const auto reader = observingReader(5s);
  std::optional<Failure> failure;
  // Within an observation a time-out only makes an attribute unavailable (and is cached as such); the
  // deadline ends the walk.
  for (const auto& button : buttons) {
    if (failure) break;
    const auto title = reader.readAttributeValue(button, "AXTitle", Attribute::title);
    if (!title) failure = title.error();
  }
  EXPECT_EQ(failure, Failure(Failure::Case::deadlineExceeded, kWindow));
  EXPECT_LE(clock.now() - start, 5s + platform::kDefaultAccessibilityMessagingTimeout)
      << "no call starts after the deadline";
}

}  // namespace
}  // namespace wayfern
