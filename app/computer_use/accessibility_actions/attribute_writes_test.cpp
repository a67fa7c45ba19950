#include <gtest/gtest.h>

#include "app/computer_use/accessibility_actions/actions_fixture.hpp"
#include "app/computer_use/action_pause/testing/virtual_pause.hpp"
#include "app/computer_use/accessibility_actions/attribute_write.hpp"
#include "app/computer_use/accessibility_actions/perform_operation.hpp"
#include "app/computer_use/accessibility_actions/text_selection_write.hpp"
#include "app/computer_use/accessibility_actions/value_write.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"
#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class AttributeWritesTest : public ActionsFixture {
 protected:
  AttributeWritesTest() {
    window = accessibility.addElement(kTarget, "AXWindow");
    accessibility.setWindowNumber(window, kWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    accessibility.setAttribute(target, "AXWindow", Value::element(window));
  }
  MacOSComputerAccessibilityCollaborators collaborators() const { return {pageActions, focus, reveal, windows}; }
  static ComputerAccessibilityAction write(Operation kind, std::string attribute, std::optional<AttributeValue> value) {
    auto written = action(kind);
    written.attributeName = std::move(attribute);
    written.value = std::move(value);
    return written;
  }
  static ComputerAccessibilityAction select(std::string text, ComputerTextSelection::Kind kind = ComputerTextSelection::Kind::text) {
    auto selecting = action(Operation::selectText);
    selecting.textSelection = ComputerTextSelection{std::move(text), std::nullopt, std::nullopt, kind};
    return selecting;
  }
  // A text field holding `text`, its selection settable.
  void textField(const std::string& text) {
    facts.value = text;
    accessibility.setAttribute(target, "AXValue", Value::string(text), true);
    accessibility.setAttribute(target, "AXSelectedTextRange", Value::range({0, 0}));
    declareSettable("AXSelectedTextRange", Type::range);
  }
  std::optional<Value> held(std::string_view attribute) {
    auto value = accessibility.copyAttributeValue(target, attribute);
    if (!value) return std::nullopt;
    return *value;
  }

  Element window;
  MacOSComputerSteadyPause settlePause;
  MacOSComputerAccessibilityPageScrolling pageActions{own, settlePause};
  VirtualActionPause focusPause{clock};
  MacOSComputerAccessibilityFocus focus{own, windowServer, focusPause};
  MacOSComputerTextSelectionReveal reveal{own};
  MacOSComputerWindowResolver windows{windowServer, accessibility, clock};
};

const auto kDate = ComputerAccessibilityAttributeValue::Date{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 10h + 123ms};

TEST_F(AttributeWritesTest, TheWriteCheckRefusesWhatTheFactsDoNotAllow) {
  struct Case {
    std::string_view name;
    Type declared;  // unsupported stands for "not declared" when `declare` is false
    bool declare;
    ComputerAccessibilityAction written;
    std::optional<Error> refusal;
    std::string json;
  };
  const auto unavailable = [](std::string_view operation) {
    return R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,"operation":")" +
           std::string(operation) + R"(","windowId":77})";
  };
  const Case cases[] = {
      {"written", Type::string, true, write(Operation::setAttribute, "AXValue", AttributeValue(std::string("hi"))),
       std::nullopt, "succeeded"},
      {"not declared", Type::string, false, write(Operation::setAttribute, "AXValue", AttributeValue(std::string("hi"))),
       std::nullopt, unavailable("AXValue")},
      {"type unknown", Type::unknown, true, write(Operation::setAttribute, "AXValue", AttributeValue(std::int64_t{4})),
       std::nullopt, unavailable("AXValue")},
      {"type unsupported", Type::unsupported, true,
       write(Operation::setAttribute, "AXValue", AttributeValue(std::string("hi"))), std::nullopt, unavailable("AXValue")},
      {"wrong kind", Type::string, true, write(Operation::setAttribute, "AXValue", AttributeValue(2.5)), std::nullopt,
       R"({"actionsAccepted":3,"actualType":"number","attribute":"AXValue","elementId":"e1",)"
       R"("error":"valueTypeMismatch","expectedType":"string","failedIndex":3,"windowId":77})"},
      {"ranges holding a point", Type::ranges, true,
       write(Operation::setAttribute, "AXSelectedTextRanges",
             AttributeValue(AttributeValue::Ranges{{AttributeValue(AttributeValue::Range{1, 2}),
                                                    AttributeValue(AttributeValue::Point{1, 2})}})),
       std::nullopt, unavailable("AXSelectedTextRanges")},
      {"refused", Type::string, true, write(Operation::setAttribute, "AXValue", AttributeValue(std::string("hi"))),
       Error::attributeUnsupported,
       R"({"actionsAccepted":3,"code":"attributeUnsupported","decisionRequired":true,"elementId":"e1",)"
       R"("error":"operationFailed","failedIndex":3,"note":"This operation was not accepted; actionsAccepted )"
       R"(counts earlier operations only.","operation":"AXValue","operationAcceptance":"notAccepted",)"
       R"("status":"failed","windowId":77})"},
      {"no value", Type::string, true, write(Operation::setAttribute, "AXValue", std::nullopt), std::nullopt,
       unavailable("AXValue")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    target = element("AXTextField");
    facts = {};
    accessibility.setAttribute(target, *test.written.attributeName, Value::string("before"), true);
    if (test.declare) declareSettable(*test.written.attributeName, test.declared);
    if (test.refusal) {
      accessibility.setWriteEffect(target, *test.written.attributeName, [&](const Value&) {
        return platform::AccessibilityResult<void>(std::unexpected(*test.refusal));
      });
    }
    const auto result = performAccessibilityOperation(operation(test.written), collaborators());
    EXPECT_EQ(failureJSON(result), test.json);
    EXPECT_EQ(held(*test.written.attributeName)->as<std::string>() != nullptr &&
                  *held(*test.written.attributeName)->as<std::string>() == "hi",
              test.json == "succeeded");
  }
}

TEST_F(AttributeWritesTest, ValuesTakeTheirAccessibilityForm) {
  using Ranges = AttributeValue::Ranges;
  using Span = AttributeValue::Range;
  EXPECT_EQ(nativeAccessibilityValue(AttributeValue(std::int64_t{7})), Value::integer(7));
  EXPECT_EQ(nativeAccessibilityValue(AttributeValue(7.5)), Value::real(7.5));
  EXPECT_EQ(nativeAccessibilityValue(AttributeValue(AttributeValue::Rect{1, 2, 3, 4})), Value::rect({1, 2, 3, 4}));
  EXPECT_EQ(nativeAccessibilityValue(AttributeValue(Ranges{{AttributeValue(Span{1, 2}), AttributeValue(Span{5, 0})}})),
            Value::array({Value::range({1, 2}), Value::range({5, 0})}));
  EXPECT_EQ(nativeAccessibilityValue(AttributeValue(Ranges{})), Value::array({}));
  EXPECT_EQ(nativeAccessibilityValue(AttributeValue(kDate)), Value::date(kDate.instant));
}

TEST_F(AttributeWritesTest, SetValuePreparesFocusAndReadsTheValueBack) {
  enum class FocusWrite { stores, ignored, reportedLate, unsupported };
  struct Case {
    std::string_view name;
    std::string role;
    std::optional<std::string> subrole;
    std::optional<bool> focused;  // in the facts
    bool focusSettable;
    FocusWrite focusWrite;
    bool behindThePerson;  // another window is the active one
    bool inOtherWindow;
    AttributeValue value;
    std::optional<Value> held;  // what the element holds after the write, when not what was written
    std::optional<Error> readBack;  // what the value read after the write answers instead
    std::string json;
    MacOSComputerTextFocusMethod method;
    std::optional<std::string> verification;
    int focusWrites;
    std::size_t pauses;
  };
  using Method = MacOSComputerTextFocusMethod;
  const AttributeValue typed(std::string("typed"));
  const std::string matched = R"({"status":"matched"})";
  const std::string notConfirmed =
      R"({"actionsAccepted":3,"cause":{"error":"textFocusNotConfirmed"},"decisionRequired":true,"elementId":"e1",)"
      R"("error":"textFocusFailed","failedIndex":3,"focusMayHaveChanged":true,"valueWriteAttempted":false,)"
      R"("windowId":77})";
  const std::string leftTheWindow =
      R"({"actionsAccepted":3,"cause":{"elementId":"e1","error":"elementUnavailable","windowId":77},)"
      R"("decisionRequired":true,"elementId":"e1","error":"textFocusFailed","failedIndex":3,)"
      R"("focusMayHaveChanged":true,"valueWriteAttempted":false,"windowId":77})";
  constexpr auto kConfirmPauses = static_cast<std::size_t>(MacOSComputerFocusConfirmation::kWindow /
                                                           MacOSComputerFocusConfirmation::kInterval);
  const Case cases[] = {
      {"focused already", "AXTextField", {}, true, true, FocusWrite::stores, false, false, typed, {}, {}, "succeeded",
       Method::notRequired, matched, 0, 0},
      {"focused by accessibility", "AXTextField", {}, false, true, FocusWrite::stores, false, false, typed, {}, {},
       "succeeded", Method::accessibility, matched, 1, 0},
      {"the focus reported late", "AXTextArea", {}, false, true, FocusWrite::reportedLate, false, false, typed, {}, {},
       "succeeded", Method::accessibility, matched, 1, 3},
      {"the focus never reported", "AXTextField", {}, false, true, FocusWrite::ignored, false, false, typed, {}, {},
       notConfirmed, Method::notRequired, {}, 1, kConfirmPauses},
      // The focus would take the person's keyboard: the text goes in without it.
      {"behind the person's window", "AXTextField", {}, false, true, FocusWrite::stores, true, false, typed, {}, {},
       "succeeded", Method::notRequired, matched, 0, 0},
      {"focus not settable", "AXTextField", {}, false, false, FocusWrite::stores, false, false, typed, {}, {},
       "succeeded", Method::notRequired, matched, 0, 0},
      {"not a text field", "AXComboBox", {}, false, true, FocusWrite::stores, false, false,
       AttributeValue(std::string("Down")), {}, {}, "succeeded", Method::notRequired, matched, 0, 0},
      {"no way to move the focus", "AXTextField", {}, false, true, FocusWrite::unsupported, false, false, typed, {}, {},
       "succeeded", Method::notRequired, matched, 1, 0},
      {"focus left the window", "AXTextField", {}, false, true, FocusWrite::stores, false, true, typed, {}, {},
       leftTheWindow, Method::notRequired, {}, 1, 0},
      {"held otherwise", "AXTextField", {}, true, true, FocusWrite::stores, false, false, typed, Value::string("type"), {},
       "succeeded", Method::notRequired, R"({"actual":{"string":"type"},"status":"different"})", 0, 0},
      {"text not readable", "AXTextField", {}, true, true, FocusWrite::stores, false, false, typed, {}, Error::cannotComplete,
       "succeeded", Method::notRequired, R"({"nativeCode":-25204,"status":"unavailable"})", 0, 0},
      {"a password", "AXTextField", std::string("AXSecureTextField"), true, true, FocusWrite::stores, false, false, typed,
       {}, {}, "succeeded", Method::notRequired, {}, 0, 0},
      {"date matched", "AXTextField", {}, true, true, FocusWrite::stores, false, false, AttributeValue(kDate), {}, {},
       "succeeded", Method::notRequired, R"({"actual":{"date":"2024-05-01T10:00:00.123Z"},"status":"matched"})", 0, 0},
      {"date not held", "AXTextField", {}, true, true, FocusWrite::stores, false, false, AttributeValue(kDate), {},
       Error::noValue, "succeeded", Method::notRequired, R"({"nativeCode":-25212,"status":"unavailable"})", 0, 0},
  };
  windowServer.addWindow({.windowID = kWindow + 1, .ownerProcessID = targetProcess + 1, .bounds = {0, 0, 100, 100}});
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    target = element(test.role);
    facts = {};
    facts.role = test.role;
    facts.subrole = test.subrole;
    facts.focused = test.focused;
    const bool isDate = std::holds_alternative<AttributeValue::Date>(test.value.payload());
    accessibility.setAttribute(target, "AXValue", Value::string("before"));
    declareSettable("AXValue", isDate ? Type::date : Type::string);
    if (test.focusSettable) facts.settableAttributes.push_back({"AXFocused", Type::boolean, "available", std::nullopt, std::nullopt});
    accessibility.setAttribute(target, "AXFocused", Value::boolean(test.focused.value_or(false)), test.focusSettable);
    int focusWrites = 0;
    accessibility.setWriteEffect(target, "AXFocused", [&](const Value& focusWritten) -> platform::AccessibilityResult<void> {
      ++focusWrites;
      switch (test.focusWrite) {
        case FocusWrite::stores: accessibility.setAttribute(target, "AXFocused", focusWritten, true); break;
        case FocusWrite::ignored: break;
        case FocusWrite::reportedLate:
          focusPause.afterPause = [&, left = 3]() mutable {
            if (--left == 0) accessibility.setAttribute(target, "AXFocused", Value::boolean(true), true);
          };
          break;
        case FocusWrite::unsupported: return std::unexpected(Error::attributeUnsupported);
      }
      return {};
    });
    accessibility.setAttribute(target, "AXWindow", Value::element(test.inOtherWindow ? element("AXWindow") : window));
    ASSERT_EQ(windowServer.activateWindow(test.behindThePerson ? kWindow + 1 : kWindow), 0);
    if (test.held || test.readBack) {
      accessibility.setWriteEffect(target, "AXValue", [&](const Value&) {
        if (test.held) accessibility.setAttribute(target, "AXValue", *test.held);
        if (test.readBack) accessibility.setAttributeError(target, "AXValue", *test.readBack);
        return platform::AccessibilityResult<void>();
      });
    }
    focusPause.pauses.clear();
    focusPause.afterPause = nullptr;
    const auto result = writeAccessibilityValue(operation(write(Operation::setValue, "AXValue", test.value)), collaborators());
    EXPECT_EQ(failureJSON(result), test.json);
    EXPECT_EQ(focusWrites, test.focusWrites);
    EXPECT_EQ(focusPause.pauses.size(), test.pauses);
    if (!result) {
      EXPECT_EQ(held("AXValue"), Value::string("before")) << "nothing is written after a failed focus";
      continue;
    }
    EXPECT_EQ(result->actionIndex, kIndex);
    EXPECT_EQ(result->focusMethod, test.method);
    EXPECT_EQ(result->valueVerification ? foundation::writeJson(*result->valueVerification).value_or("?")
                                        : std::optional<std::string>(),
              test.verification);
    if (!test.readBack && !test.held) {
      EXPECT_EQ(held("AXValue"), nativeAccessibilityValue(test.value));
    }
  }
}

TEST_F(AttributeWritesTest, SelectTextSelectsTheOneOccurrenceAndProvesIt) {
  using Kind = ComputerTextSelection::Kind;
  struct Case {
    std::string_view name;
    std::string value;
    ComputerAccessibilityAction selecting;
    std::string json;
    platform::AccessibilityRange selected;
  };
  const auto notUnique = [](int count) {
    return R"({"actionsAccepted":3,"decisionRequired":true,"elementId":"e1","error":"textSelectionNotUnique",)"
           R"("failedIndex":3,"minimumMatchCount":)" +
           std::to_string(count) + R"(,"windowId":77})";
  };
  const Case cases[] = {
      {"a word", "hello world", select("world"), "succeeded", {6, 5}},
      // The emoji takes two UTF-16 units.
      {"after a surrogate pair", "a\xF0\x9F\x98\x80 world", select("world"), "succeeded", {4, 5}},
      {"caret before", "hello world", select("world", Kind::cursor_before), "succeeded", {6, 0}},
      {"caret after", "the abc here", select("abc", Kind::cursor_after), "succeeded", {7, 0}},
      {"twice", "go and go", select("go"), notUnique(2), {0, 0}},
      {"absent", "hello world", select("moon"), notUnique(0), {0, 0}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    target = element("AXTextField");
    facts = {};
    textField(test.value);
    const auto result = selectAccessibilityText(operation(test.selecting), collaborators());
    EXPECT_EQ(failureJSON(result), test.json);
    EXPECT_EQ(held("AXSelectedTextRange"), Value::range(test.selected));
    if (!result) continue;
    EXPECT_EQ(*result, (ComputerAccessibilityTextSelectionResult{kIndex, test.selected.location, test.selected.length,
                                                                 ComputerAccessibilityTextSelectionResult::Visibility::unknown,
                                                                 false}));
  }
}

TEST_F(AttributeWritesTest, SelectTextFailsWhenTheElementDoesNotHoldWhatWasRead) {
  struct Case {
    std::string_view name;
    std::function<void()> arrange;
    std::string json;
    bool written;
  };
  const Case cases[] = {
      {"value edited since the facts", [&] { accessibility.setAttribute(target, "AXValue", Value::string("hello there")); },
       R"({"actionsAccepted":3,"cause":{"attribute":"value","error":"accessibilityValueInvalid","windowId":77},)"
       R"("error":"accessibilityPrerequisiteFailed","failedIndex":3})",
       false},
      {"range reads back differently",
       [&] {
         accessibility.setWriteEffect(target, "AXSelectedTextRange", [&](const Value&) {
           accessibility.setAttribute(target, "AXSelectedTextRange", Value::range({0, 11}));
           return platform::AccessibilityResult<void>();
         });
       },
       R"({"actionsAccepted":4,"cause":{"attribute":"selectedTextRange","error":"accessibilityValueInvalid",)"
       R"("windowId":77},"elementId":"e1","error":"postActionObservationFailed","failedIndex":3,)"
       R"("status":"outcomeUnknown","windowId":77})",
       true},
      {"selection not settable", [&] { facts.settableAttributes.clear(); },
       R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,)"
       R"("operation":"selectText","windowId":77})",
       false},
      {"selection declared of another type", [&] { facts.settableAttributes.front().valueType = Type::unknown; },
       R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,)"
       R"("operation":"AXSelectedTextRange","windowId":77})",
       false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    target = element("AXTextField");
    facts = {};
    textField("hello world");
    test.arrange();
    const auto writesBefore = accessibility.callCount(Call::setAttributeValue);
    EXPECT_EQ(failureJSON(selectAccessibilityText(operation(select("world")), collaborators())), test.json);
    EXPECT_EQ(accessibility.callCount(Call::setAttributeValue) > writesBefore, test.written);
  }
}

TEST_F(AttributeWritesTest, SelectTextRefusesValuesLongerThanTwoMillionUnits) {
  for (const auto& [length, json] :
       {std::pair<std::size_t, std::string>{kMaximumSelectableValueUTF16Units, "succeeded"},
        {kMaximumSelectableValueUTF16Units + 1,
         R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,)"
         R"("operation":"selectText","windowId":77})"}}) {
    target = element("AXTextArea");
    facts = {};
    textField("world " + std::string(length - 6, 'x'));
    EXPECT_EQ(failureJSON(selectAccessibilityText(operation(select("world")), collaborators())), json) << length;
  }
}

}  // namespace
}  // namespace wayfern
