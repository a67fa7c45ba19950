// Background input for Debian applications behind the person's window: text goes into a GTK editor
// over the accessibility bus, keys go to a plain X editor as sent key events, and what has no way in
// fails typed; through all of it the person's window keeps the focus, as X11 (`_NET_ACTIVE_WINDOW` and
// the input focus) tells.
#include <fstream>
#include <sstream>

#include "app/computer_use/real_applications/testing/background_delivery_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
struct BackgroundEditor {
  std::string name;
  std::string path;
  // Whether the action names the text view by its middle, rather than typing where the focus is.
  bool targeted = false;
  friend void PrintTo(const BackgroundEditor& editor, std::ostream* out) { *out << editor.name; }
};

class BackgroundTextOnTheDesktopTest : public BackgroundDeliveryOnTheDesktopTest,
                                       public ::testing::WithParamInterface<BackgroundEditor> {};

TEST_P(BackgroundTextOnTheDesktopTest, TypesIntoTheEditorBehindThePersonsWindow) {
  constexpr std::string_view kTyped = "typed behind the person's window ";
  const auto editor = launch(GetParam().path);
  ASSERT_FALSE(HasFatalFailure());
  const auto area = firstOfRole(editor);
  ASSERT_TRUE(area) << "the editor shows no text area";
  // A document with its caret in the middle: typing goes in there, the rest stays.
  ASSERT_TRUE(client_->setAttributeValue(*area, "AXValue", platform::AccessibilityValue::string("start end")));
  ASSERT_TRUE(client_->setAttributeValue(*area, "AXSelectedTextRange", platform::AccessibilityValue::range({6, 0})));
  const auto focus = GetParam().targeted ? ", { focus: " + windowPointOf(editor, *area) + " }" : std::string();
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(outcomeOf(editor, "w.typeText(" + foundation::writeJson(std::string(kTyped)).value() + focus + ")"), "done");
  const auto expected = "start " + std::string(kTyped) + "end";
  EXPECT_TRUE(posted_.runUntil([&] { return textOf(*area) == expected; }, kWaitLimit))
      << "the document holds \"" << textOf(*area) << "\"";
  expectFocusStaysWith(person);
}

INSTANTIATE_TEST_SUITE_P(Editors, BackgroundTextOnTheDesktopTest,
                         ::testing::Values(BackgroundEditor{"mousepadAtItsFocus", "/usr/bin/mousepad", false},
                                           BackgroundEditor{"mousepadAtAPoint", "/usr/bin/mousepad", true},
                                           BackgroundEditor{"gnomeTextEditorAtAPoint", "/usr/bin/gnome-text-editor", true}),
                         [](const auto& parameter) { return parameter.param.name; });

TEST_F(BackgroundDeliveryOnTheDesktopTest, RefusesTypedWhereNoWayLeadsIntoTheWindow) {
  struct Case {
    std::string path;
    std::vector<std::string> calls;
  };
  // GTK takes no sent key at all; a GTK 4 window behind shows no focused element to type into. Each
  // editor runs once: a second start would hand its window to the first.
  const std::vector<Case> cases = {
      {"/usr/bin/mousepad", {"w.pressKey('Return')", "w.pressKey('ctrl+a')"}},
      {"/usr/bin/gnome-text-editor", {"w.typeText('nowhere')", "w.pressKey('Return')"}},
  };
  for (const auto& testCase : cases) {
    const auto editor = launch(testCase.path);
    ASSERT_FALSE(HasFatalFailure());
    const auto area = firstOfRole(editor);
    ASSERT_TRUE(area) << "the editor shows no text area";
    const auto person = personInFront();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& call : testCase.calls) {
      SCOPED_TRACE(testCase.path + ": " + call);
      const auto outcome = outcomeOf(editor, call);
      EXPECT_NE(outcome.find("\"code\":\"backgroundRoutingFailed\""), std::string::npos) << outcome;
      EXPECT_NE(outcome.find("frameworkUnavailable"), std::string::npos) << outcome;
      EXPECT_EQ(textOf(*area), "") << "the refused input reached the document";
      expectFocusStaysWith(person);
    }
  }
}

TEST_F(BackgroundDeliveryOnTheDesktopTest, TypesANumberIntoASliderBehindThePersonsWindow) {
  const auto dialog = launch("/usr/bin/zenity", {"--scale", "--text=Level", "--min-value=0", "--max-value=100", "--value=10"});
  ASSERT_FALSE(HasFatalFailure());
  const auto slider = firstOfRole(dialog, "AXSlider");
  ASSERT_TRUE(slider) << "the dialog shows no slider";
  const auto point = windowPointOf(dialog, *slider);
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());
  const auto value = [&] { return client_->copyAttributeValue(*slider, "AXValue"); };

  // A slider takes a number, never words: those are refused with the write's reason.
  const auto words = outcomeOf(dialog, "w.typeText('many', { focus: " + point + " })");
  EXPECT_NE(words.find("\"code\":\"backgroundRoutingFailed\""), std::string::npos) << words;
  EXPECT_NE(words.find("illegalArgument"), std::string::npos) << words;
  EXPECT_EQ(outcomeOf(dialog, "w.typeText('42', { focus: " + point + " })"), "done");
  EXPECT_TRUE(posted_.runUntil([&] { return value() == platform::AccessibilityValue::real(42); }, kWaitLimit))
      << "the slider holds " << ::testing::PrintToString(value());
  expectFocusStaysWith(person);
}

TEST_F(BackgroundDeliveryOnTheDesktopTest, SendsKeysToAPlainXEditorThatReadsThem) {
  const auto document = temporary_.path() / "sent.txt";
  std::ofstream(document).flush();
  // Its warnings (pictures its resources name and Debian does not ship) go nowhere: writing them to
  // the closed pipe the fixture leaves would end it.
  const auto editor = launch("/bin/sh", {"-c", "exec /usr/bin/xedit \"$0\" 2>/dev/null", document.string()}, false);
  ASSERT_FALSE(HasFatalFailure());
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  // Text the layout has no key for cannot be sent as keys: refused before anything is sent.
  const auto unicode = outcomeOf(editor, "w.typeText('жук')");
  EXPECT_NE(unicode.find("unicodeTypingRequiresPaste"), std::string::npos) << unicode;
  // The editor's own keys save the file: Control+X Control+S.
  EXPECT_EQ(outcomeOf(editor, "w.typeText('Sent to xedit!')"), "done");
  EXPECT_EQ(outcomeOf(editor, "w.pressKey('ctrl+x ctrl+s')"), "done");
  const auto saved = [&] {
    std::ifstream in(document);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  EXPECT_TRUE(posted_.runUntil([&] { return saved() == "Sent to xedit!"; }, kWaitLimit))
      << "the saved file holds \"" << saved() << "\"";
  expectFocusStaysWith(person);
}

}  // namespace
}  // namespace wayfern
