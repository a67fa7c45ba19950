// Background input for Debian applications behind the person's window: text goes into a GTK editor
// over the accessibility bus, keys go to a plain X editor as sent key events, and what has no way in
// fails typed; through all of it the person's window keeps the focus, as X11 (`_NET_ACTIVE_WINDOW` and
// the input focus) tells.
#include <xcb/xcb.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "platform/desktop/record_value.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

class BackgroundDeliveryOnTheDesktopTest : public RealApplicationOnTheDesktopTest {
 protected:
  // The person's window in front, a dialog of another application, made active as a click would.
  RealApplicationWindow personInFront() {
    const auto person = launch("/usr/bin/zenity", {"--info", "--text=The person's own window"});
    if (::testing::Test::HasFatalFailure()) return person;
    EXPECT_EQ(desktop_->activateWindow(person.windowID), 0);
    EXPECT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == person.windowID && holdsInputFocus(person.windowID); },
                                 std::chrono::seconds(10)))
        << "the person's window never took the focus";
    return person;
  }

  // Whether the X input focus is on `window` or inside it (GTK 3 focuses an input-only child it made).
  bool holdsInputFocus(std::uint32_t window) {
    auto connection = platform::XcbConnection::open(session_->displayName());
    if (!connection) return false;
    auto& opened = **connection;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto focus = opened.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(opened.raw()), deadline);
    if (!focus) return false;
    for (xcb_window_t at = (*focus)->focus; at != XCB_NONE && at != opened.root();) {
      if (at == window) return true;
      const auto tree = opened.reply<xcb_query_tree_reply_t>(xcb_query_tree(opened.raw(), at), deadline);
      if (!tree) return false;
      at = (*tree)->parent;
    }
    return false;
  }

  void expectFocusStaysWith(const RealApplicationWindow& person) {
    EXPECT_EQ(desktop_->activeWindow(), person.windowID) << "the active window moved";
    EXPECT_TRUE(holdsInputFocus(person.windowID)) << "the input focus moved";
  }

  // The window's first element of `role` ("AXTextArea": its multi-line text), breadth first.
  std::optional<platform::AccessibilityElement> firstOfRole(const RealApplicationWindow& window,
                                                            const std::string& role = "AXTextArea") {
    std::deque<platform::AccessibilityElement> pending{window.frame};
    for (int visited = 0; !pending.empty() && visited < 3000; ++visited) {
      auto element = std::move(pending.front());
      pending.pop_front();
      if (client_->copyAttributeValue(element, "AXRole") == platform::AccessibilityValue::string(role)) return element;
      const auto children = client_->copyAttributeValue(element, "AXChildren");
      const auto list = children ? children->elementArray() : std::nullopt;
      if (list) pending.insert(pending.end(), list->begin(), list->end());
    }
    return std::nullopt;
  }

  std::string textOf(const platform::AccessibilityElement& element) {
    const auto value = client_->copyAttributeValue(element, "AXValue");
    const auto* text = value ? value->as<std::string>() : nullptr;
    return text != nullptr ? *text : "(no text)";
  }

  // The middle of an element in points from the window's top-left, as a program names a focus point.
  std::string windowPointOf(const RealApplicationWindow& window, const platform::AccessibilityElement& element) {
    const auto value = client_->copyAttributeValue(element, "AXFrame");
    const auto* frame = value ? value->as<platform::DesktopRect>() : nullptr;
    const auto records = desktop_->copyWindowRecords(window.windowID);
    const auto* bounds = records && records->size() == 1 ? records->front().find(platform::window_record_key::bounds) : nullptr;
    const auto origin = bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
    if (frame == nullptr || !origin) return "null";
    return "[" + std::to_string(frame->x + frame->width / 2 - origin->x) + ", " + std::to_string(frame->y + frame->height / 2 - origin->y) + "]";
  }

  // Runs `call` (an awaited call on `w`) in a program and answers what it emitted: "done", or the
  // failure's code and evidence.
  std::string outcomeOf(const RealApplicationWindow& window, const std::string& call) {
    const auto answer = programOn(window, "try { await " + call + "; emit('outcome \"done\"'); }\n"
                                          "catch (error) { emit('outcome ' + JSON.stringify(JSON.stringify({ code: error.code, "
                                          "evidence: error.evidence, message: String(error.message) }))); }\n");
    const auto outcome = emitted(answer, "outcome");
    const auto* text = outcome.ifString();
    return text != nullptr ? *text : "no outcome: " + joined(answer);
  }
};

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
  EXPECT_TRUE(posted_.runUntil([&] { return textOf(*area) == expected; }, std::chrono::seconds(10)))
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
  EXPECT_TRUE(posted_.runUntil([&] { return value() == platform::AccessibilityValue::real(42); }, std::chrono::seconds(10)))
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
  EXPECT_TRUE(posted_.runUntil([&] { return saved() == "Sent to xedit!"; }, std::chrono::seconds(10)))
      << "the saved file holds \"" << saved() << "\"";
  expectFocusStaysWith(person);
}

}  // namespace
}  // namespace wayfern
