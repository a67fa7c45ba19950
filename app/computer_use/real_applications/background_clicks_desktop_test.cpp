// Background clicks on Debian applications behind the person's window: a click on a button of a GTK
// dialog presses it, a click on a row of a GTK 3 or GTK 4 list chooses it through the list's
// selection, a combo box's value names the item it chooses, and a plain X client gets clicks and drags
// as sent button events; each is checked by what the application did (its exit, what it printed or
// saved, the row the list holds chosen), and through all of it the person's window keeps the focus, as
// X11 (`_NET_ACTIVE_WINDOW` and the input focus) tells.
#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/computer_use/real_applications/testing/background_delivery_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/x11/x11_properties.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class BackgroundClicksOnTheDesktopTest : public BackgroundDeliveryOnTheDesktopTest {
 protected:
  // `call` in a program on `window`; "done" when it did not throw.
  std::string clicked(const RealApplicationWindow& window, const std::string& call) { return outcomeOf(window, call); }

  // The window's element of `role` named `name`, as a program's window-local point "[x, y]".
  std::string pointOf(const RealApplicationWindow& window, const std::string& role, const std::string& name) {
    const auto element = named(window, role, name);
    EXPECT_TRUE(element) << "the window shows no " << role << " \"" << name << "\"";
    return element ? windowPointOf(window, *element) : "null";
  }

  // A form of one combo box of three fruits, none chosen.
  RealApplicationWindow launchFruitForm() {
    return launch("/usr/bin/zenity",
                  {"--forms", "--title=Fruit form", "--text=Pick", "--add-combo=Fruit", "--combo-values=apple|banana|cherry"});
  }

  // Whether another client can take the keyboard: an open GTK menu holds it.
  bool keyboardIsFree() {
    auto connection = platform::XcbConnection::open(session_->displayName());
    if (!connection) return false;
    auto& opened = **connection;
    const auto grab = opened.reply<xcb_grab_keyboard_reply_t>(
        xcb_grab_keyboard(opened.raw(), 0, opened.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        std::chrono::steady_clock::now() + kWaitLimit);
    return grab && (*grab)->status == XCB_GRAB_STATUS_SUCCESS;
  }

  static std::string quoted(const std::string& text) { return foundation::writeJson(foundation::Json(text)).value_or("''"); }

  bool selected(const platform::AccessibilityElement& element) {
    return client_->copyAttributeValue(element, "AXSelected") == platform::AccessibilityValue::boolean(true);
  }

  // The innermost windows of `window`'s X tree (a plain X client's widgets), window-local as a program
  // sees them: counted from the window manager's frame, title bar included.
  struct Leaf {
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0, height = 0;
  };
  std::vector<Leaf> leavesOf(const RealApplicationWindow& window) {
    auto connection = platform::XcbConnection::open(session_->displayName());
    if (!connection) return {};
    auto& opened = **connection;
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    const auto extents = opened.reply<xcb_get_property_reply_t>(
        platform::requestProperty(opened.raw(), window.windowID, opened.atoms().netFrameExtents, XCB_ATOM_CARDINAL, 4),
        deadline);
    const auto frame = extents ? platform::frameExtentsOf(platform::propertyValues(extents->get(), XCB_ATOM_CARDINAL))
                               : std::array<double, 4>{};
    const auto left = static_cast<std::int16_t>(frame[0]);
    const auto top = static_cast<std::int16_t>(frame[2]);
    std::vector<Leaf> leaves;
    std::vector<xcb_window_t> pending{window.windowID};
    while (!pending.empty()) {
      const auto at = pending.back();
      pending.pop_back();
      const auto tree = opened.reply<xcb_query_tree_reply_t>(xcb_query_tree(opened.raw(), at), deadline);
      if (!tree) continue;
      const auto* children = xcb_query_tree_children(tree->get());
      const auto count = xcb_query_tree_children_length(tree->get());
      if (count == 0 && at != window.windowID) {
        const auto geometry = opened.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(opened.raw(), at), deadline);
        const auto origin = opened.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(opened.raw(), at, window.windowID, 0, 0), deadline);
        if (geometry && origin) {
          leaves.push_back({static_cast<std::int16_t>((*origin)->dst_x + left), static_cast<std::int16_t>((*origin)->dst_y + top),
                            (*geometry)->width, (*geometry)->height});
        }
      }
      pending.insert(pending.end(), children, children + count);
    }
    return leaves;
  }

  static std::string pointText(int x, int y) { return "[" + std::to_string(x) + ", " + std::to_string(y) + "]"; }

  // The middles of the innermost windows of the bottom row of `window` (a plain X client's buttons,
  // left to right), as window-local points "[x, y]".
  std::vector<std::string> bottomRowOf(const RealApplicationWindow& window) {
    auto leaves = leavesOf(window);
    if (leaves.empty()) return {};
    const auto lowest = std::ranges::max(leaves, {}, &Leaf::y).y;
    std::erase_if(leaves, [&](const Leaf& leaf) { return leaf.y != lowest; });
    std::ranges::sort(leaves, {}, &Leaf::x);
    std::vector<std::string> points;
    for (const auto& leaf : leaves) points.push_back(pointText(leaf.x + leaf.width / 2, leaf.y + leaf.height / 2));
    return points;
  }
};

TEST_F(BackgroundClicksOnTheDesktopTest, ClickingADialogsButtonBehindThePersonsWindowPressesIt) {
  struct Case {
    std::string button;
    int exitStatus;
  };
  for (const auto& testCase : {Case{"Yes", 0}, Case{"No", 1}}) {
    SCOPED_TRACE(testCase.button);
    const auto dialog = launch("/usr/bin/zenity", {"--question", "--text=Go on?"});
    ASSERT_FALSE(HasFatalFailure());
    const auto point = pointOf(dialog, "AXButton", testCase.button);
    const auto person = personInFront();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(clicked(dialog, "w.click(" + point + ")"), "done");
    const auto end = endOf(dialog, 10s);
    ASSERT_TRUE(end) << "the dialog is still open";
    EXPECT_EQ(end->termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, testCase.exitStatus}));
    expectFocusStaysWith(person);
  }
}

TEST_F(BackgroundClicksOnTheDesktopTest, ClickingAListRowBehindThePersonsWindowChoosesIt) {
  // GTK 3's list of one column selects a cell's row by the cell; of two, only by the row.
  const std::vector<std::vector<std::string>> lists = {
      {"--list", "--column=Fruit", "apple", "banana", "cherry"},
      {"--list", "--column=Fruit", "--column=Colour", "apple", "green", "banana", "yellow", "cherry", "red"},
  };
  for (const auto& arguments : lists) {
    SCOPED_TRACE(arguments.size() == 5 ? "one column" : "two columns");
    const auto dialog = launch("/usr/bin/zenity", arguments);
    ASSERT_FALSE(HasFatalFailure());
    const auto banana = named(dialog, "AXCell", "banana");
    const auto cherry = named(dialog, "AXCell", "cherry");
    ASSERT_TRUE(banana && cherry) << "the list shows no rows";
    const auto bananaPoint = windowPointOf(dialog, *banana);
    const auto okPoint = pointOf(dialog, "AXButton", "OK");
    const auto person = personInFront();
    ASSERT_FALSE(HasFatalFailure());

    // By its point, and by its node as the program found it.
    EXPECT_EQ(clicked(dialog, "w.click(" + bananaPoint + ")"), "done");
    EXPECT_TRUE(posted_.runUntil([&] { return selected(*banana); }, kWaitLimit)) << "the row was not chosen";
    expectFocusStaysWith(person);
    EXPECT_EQ(clicked(dialog, "w.inspect({ emit: false }).then((observed) => w.click(observed.nodes.find("
                              "(node) => String(node.description).includes('cherry'))))"),
              "done");
    EXPECT_TRUE(posted_.runUntil([&] { return selected(*cherry) && !selected(*banana); }, kWaitLimit)) << "the row was not chosen";
    expectFocusStaysWith(person);

    // The dialog's answer is the row it holds chosen.
    EXPECT_EQ(clicked(dialog, "w.click(" + okPoint + ")"), "done");
    const auto end = endOf(dialog, 10s);
    ASSERT_TRUE(end) << "the dialog is still open";
    EXPECT_EQ(end->termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
    EXPECT_EQ(end->output, "cherry\n");
    expectFocusStaysWith(person);
  }
}

TEST_F(BackgroundClicksOnTheDesktopTest, ClickingARowOfAGtk4ListBehindThePersonsWindowChoosesIt) {
  const auto characters = launch("/usr/bin/gnome-characters");
  ASSERT_FALSE(HasFatalFailure());
  // A category of the sidebar; the click lands on its label, which passes it on to the row.
  const auto animals = firstWhere(characters, [&](const platform::AccessibilityElement& element) {
    return client_->copyAttributeValue(element, "AXRole") == platform::AccessibilityValue::string("AXRow") &&
           client_->copyAttributeValue(element, "AXDescription") == platform::AccessibilityValue::string("Animals & Nature Sidebar Row");
  });
  ASSERT_TRUE(animals) << "the sidebar shows no category of animals";
  ASSERT_FALSE(selected(*animals));
  const auto point = windowPointOf(characters, *animals);
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(clicked(characters, "w.click(" + point + ")"), "done");
  EXPECT_TRUE(posted_.runUntil([&] { return selected(*animals); }, kWaitLimit)) << "the row was not chosen";
  expectFocusStaysWith(person);
}

TEST_F(BackgroundClicksOnTheDesktopTest, AComboBoxBehindThePersonsWindowTakesTheItemItsValueNames) {
  const auto dialog = launchFruitForm();
  ASSERT_FALSE(HasFatalFailure());
  const auto combo = firstOfRole(dialog, "AXComboBox");
  ASSERT_TRUE(combo) << "the dialog shows no combo box";
  const auto okPoint = pointOf(dialog, "AXButton", "OK");
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  // Over the accessibility bus, as the value of the combo box: the item is chosen without the combo
  // box's menu opening (its grab would take the person's input).
  const auto value = [&] { return client_->copyAttributeValue(*combo, "AXValue"); };
  EXPECT_EQ(value(), platform::AccessibilityValue::string("")) << "an item is chosen already";
  EXPECT_EQ(client_->isAttributeSettable(*combo, "AXValue"), true);
  EXPECT_EQ(client_->setAttributeValue(*combo, "AXValue", platform::AccessibilityValue::string("durian")),
            std::unexpected(platform::AccessibilityError::illegalArgument));
  EXPECT_TRUE(client_->setAttributeValue(*combo, "AXValue", platform::AccessibilityValue::string("banana")));
  EXPECT_TRUE(posted_.runUntil([&] { return value() == platform::AccessibilityValue::string("banana"); }, kWaitLimit))
      << "the combo box holds " << ::testing::PrintToString(value());
  expectFocusStaysWith(person);

  EXPECT_EQ(clicked(dialog, "w.click(" + okPoint + ")"), "done");
  const auto end = endOf(dialog, 10s);
  ASSERT_TRUE(end) << "the dialog is still open";
  EXPECT_EQ(end->output, "banana\n");
  expectFocusStaysWith(person);
}

// A menu open behind the person's window would hold their keyboard and pointer: a click at a bare point
// that would open one there is refused, and a click on the combo box as an element opens its menu in
// front of the person, where a click on an item chooses it and closes the menu.
TEST_F(BackgroundClicksOnTheDesktopTest, AComboBoxClickedBehindThePersonsWindowOpensItsMenuInFront) {
  struct Case {
    std::string application;
    std::string value;  // the item it holds chosen
    std::string item;
    std::string label;  // what its description quotes: the item it holds, else the label beside it
  };
  for (const auto& testCase : {Case{"zenity", "", "banana", "Fruit"}, Case{"gtk3-widget-factory", "Left", "Middle", "Left"}}) {
    SCOPED_TRACE(testCase.application);
    const auto window = testCase.application == "zenity" ? launchFruitForm() : launch("/usr/bin/gtk3-widget-factory");
    ASSERT_FALSE(HasFatalFailure());
    const auto combo = firstWhere(window, [&](const platform::AccessibilityElement& element) {
      return client_->copyAttributeValue(element, "AXRole") == platform::AccessibilityValue::string("AXComboBox") &&
             textOf(element) == testCase.value;
    });
    ASSERT_TRUE(combo) << "the window shows no combo box holding \"" << testCase.value << "\"";
    const auto description = "combo box “" + testCase.label + "”";
    const auto point = windowPointOf(window, *combo);
    const auto person = personInFront();
    ASSERT_FALSE(HasFatalFailure());

    const auto refused = clicked(window, "w.click(" + point + ")");
    EXPECT_NE(refused.find("\"code\":\"backgroundRoutingFailed\""), std::string::npos) << refused;
    EXPECT_NE(refused.find("frameworkUnavailable"), std::string::npos) << refused;
    EXPECT_FALSE(posted_.runUntil([&] { return !keyboardIsFree(); }, 1s)) << "a menu took the person's keyboard";
    expectFocusStaysWith(person);

    EXPECT_EQ(clicked(window, "w.inspect({ emit: false }).then((observed) => w.click(observed.nodes.find("
                              "(node) => String(node.description).startsWith(" + quoted(description) + "))))"),
              "done");
    EXPECT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == window.windowID; }, kWaitLimit)) << "the window stayed behind";
    EXPECT_TRUE(posted_.runUntil([&] { return !keyboardIsFree(); }, kWaitLimit)) << "the combo box's menu did not open";
    EXPECT_EQ(clicked(window, "w.inspect({ emit: false }).then((observed) => w.click(observed.nodes.find("
                              "(node) => String(node.description).startsWith(" + quoted("menu item “" + testCase.item + "”") + "))))"),
              "done");
    EXPECT_TRUE(posted_.runUntil([&] { return keyboardIsFree(); }, kWaitLimit)) << "the menu stayed open";
    EXPECT_TRUE(posted_.runUntil([&] { return textOf(*combo) == testCase.item; }, kWaitLimit)) << "the combo box holds " << textOf(*combo);
  }
}

// A list of 300 rows, most of them scrolled away (GTK 3 draws only those in view, and lists only those as
// visible): a search finds a row far down, a click on it chooses it through the list's selection behind
// the person's window, and a click in the foreground scrolls the list to its row first and clicks it.
TEST_F(BackgroundClicksOnTheDesktopTest, ARowFarDownALongListIsFoundAndChosen) {
  std::vector<std::string> arguments{"--list", "--column=Name"};
  for (int row = 1; row <= 300; ++row) arguments.push_back("Row " + std::to_string(row));
  const auto dialog = launch("/usr/bin/zenity", arguments);
  ASSERT_FALSE(HasFatalFailure());
  const auto far = named(dialog, "AXCell", "Row 250");
  const auto farther = named(dialog, "AXCell", "Row 180");
  ASSERT_TRUE(far && farther) << "the list shows no such rows";
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());
  // Found by a search of its text, then clicked as the search found it.
  const auto findAndClick = [&](const std::string& row, const std::string& options) {
    return programOn(dialog, "const found = await w.inspect({ queries: [" + quoted(row) + "], emit: false });\n"
                             "const match = (nodes) => { for (const node of nodes || []) { if (node.match === 'exact') return node;\n"
                             "  const inner = match(node.children); if (inner) return inner; } return null; };\n"
                             "const row = match(found.queries ? found.queries[0].matches : []);\n"
                             "emit('found ' + JSON.stringify(found.status + ' ' + (row ? row.visibility : 'none')));\n"
                             "await w.click(row" + options + ");\n"
                             "emit('clicked ' + JSON.stringify(row.description));\n");
  };

  const auto behind = findAndClick("Row 250", "");
  EXPECT_EQ(emittedText(behind, "found"), "\"matched offscreen\"") << joined(behind);
  EXPECT_TRUE(posted_.runUntil([&] { return selected(*far); }, kWaitLimit)) << "the row was not chosen\n" << joined(behind);
  expectFocusStaysWith(person);

  const auto inFront = findAndClick("Row 180", ", { delivery: 'foreground' }");
  EXPECT_EQ(emittedText(inFront, "found"), "\"matched offscreen\"") << joined(inFront);
  EXPECT_TRUE(posted_.runUntil([&] { return selected(*farther) && !selected(*far); }, kWaitLimit)) << "the row was not chosen\n" << joined(inFront);

  // The dialog's answer is the row it holds chosen.
  EXPECT_EQ(clicked(dialog, "w.click(" + pointOf(dialog, "AXButton", "OK") + ")"), "done");
  const auto end = endOf(dialog, 10s);
  ASSERT_TRUE(end) << "the dialog is still open";
  EXPECT_EQ(end->output, "Row 180\n");
}

TEST_F(BackgroundClicksOnTheDesktopTest, APlainXClientBehindThePersonsWindowTakesSentClicks) {
  // Its warnings go nowhere: writing them to the closed pipe the fixture leaves would end it.
  const auto dialog =
      launch("/bin/sh", {"-c", "exec /usr/bin/xmessage -buttons Alpha:11,Beta:12 'Which one?' 2>/dev/null"}, false);
  ASSERT_FALSE(HasFatalFailure());
  const auto buttons = bottomRowOf(dialog);
  ASSERT_EQ(buttons.size(), 2U) << "the dialog shows no two buttons";
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  // A right click is no press of an Xaw button; a left one is.
  EXPECT_EQ(clicked(dialog, "w.click(" + buttons[1] + ", { button: 'right' })"), "done");
  EXPECT_FALSE(endOf(dialog, 500ms)) << "a right click pressed the button";
  EXPECT_EQ(clicked(dialog, "w.click(" + buttons[1] + ")"), "done");
  const auto end = endOf(dialog, 10s);
  ASSERT_TRUE(end) << "the dialog is still open";
  EXPECT_EQ(end->termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 12}));
  expectFocusStaysWith(person);
}

TEST_F(BackgroundClicksOnTheDesktopTest, APlainXEditorBehindThePersonsWindowTakesASentDrag) {
  const auto document = temporary_.path() / "dragged.txt";
  std::ofstream(document) << "alpha beta gamma";
  // Its warnings go nowhere: writing them to the closed pipe the fixture leaves would end it.
  const auto editor = launch("/bin/sh", {"-c", "exec /usr/bin/xedit \"$0\" 2>/dev/null", document.string()}, false);
  ASSERT_FALSE(HasFatalFailure());
  // The text runs right of its scroll bar, the editor's tallest widget, its first line along its top.
  const auto leaves = leavesOf(editor);
  ASSERT_FALSE(leaves.empty()) << "the editor shows no widgets";
  const auto bar = std::ranges::max(leaves, {}, &Leaf::height);
  const auto right = std::ranges::max(leaves, {}, [](const Leaf& leaf) { return leaf.x + leaf.width; });
  const auto firstLine = bar.y + 8;
  const auto from = pointText(bar.x + bar.width + 4, firstLine);
  const auto to = pointText(right.x + right.width - 4, firstLine);
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  // Dragged over the whole first line, which the editor's own keys then cut (Control+W) and save.
  EXPECT_EQ(outcomeOf(editor, "w.drag(" + from + ", " + to + ", { durationMs: 200 })"), "done");
  EXPECT_EQ(outcomeOf(editor, "w.pressKey('ctrl+w ctrl+x ctrl+s')"), "done");
  const auto saved = [&] {
    std::ifstream in(document);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  EXPECT_TRUE(posted_.runUntil([&] { return saved().empty(); }, kWaitLimit)) << "the saved file holds \"" << saved() << "\"";
  expectFocusStaysWith(person);
}

}  // namespace
}  // namespace wayfern
