// A program's setValue on the text fields of Debian GTK 3 dialogs (an entry dialog's field, a form's
// entries and combo box, the entries inside a find and replace dialog's combo boxes) and of a GTK 4
// editor's document. Behind the person's window the values go in without the fields' focus, which
// would take the person's keyboard; in the active window the fields are focused first, as GTK tells it
// in its own time. End states are what the dialogs answer and the documents hold.
#include <algorithm>
#include <fstream>

#include "app/computer_use/real_applications/testing/background_delivery_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
class TextFieldValuesOnTheDesktopTest : public BackgroundDeliveryOnTheDesktopTest {
 protected:
  // What a dialog printed once it ended, waiting with room for a loaded machine.
  std::string outputOf(const RealApplicationWindow& dialog) {
    const auto ended = endOf(dialog, std::chrono::seconds(20));
    return ended ? ended->output : std::string("(the dialog is still open)");
  }
};

// A program that sets the values of `writes` ([node, value] pairs of one inspection's nodes, picked with
// `all(start)` and `named(part)`), emits "written" with how many took, then clicks the node `then` names.
std::string fillAndClick(const std::string& writes, const std::string& then) {
  return "const observed = await w.inspect({ emit: false });\n"
         "const all = (start) => observed.nodes.filter((node) => String(node.description).startsWith(start));\n"
         "const named = (part) => observed.nodes.find((node) => String(node.description).includes(part));\n"
         "let written = 0;\n"
         "for (const [node, value] of " + writes + ") { await w.setValue(node, value); written += 1; }\n"
         "emit('written ' + written);\n" +
         (then.empty() ? std::string() : "await w.click(named(" + foundation::writeJson(then).value() + "));\n");
}

struct FormCase {
  std::string name;
  bool personInFront;
  friend void PrintTo(const FormCase& form, std::ostream* out) { *out << form.name; }
};

class FormValuesOnTheDesktopTest : public TextFieldValuesOnTheDesktopTest, public ::testing::WithParamInterface<FormCase> {};

// Both entries and the combo box take their values; GTK 3 lists the form's entries last to first, so
// the two entries are told apart by their answers alone.
TEST_P(FormValuesOnTheDesktopTest, TheFormAnswersWhatWasWritten) {
  const auto form = launch("/usr/bin/zenity", {"--forms", "--title=Form", "--text=Form", "--add-entry=First",
                                               "--add-entry=Second", "--add-combo=Pick", "--combo-values=a|b|c"});
  ASSERT_FALSE(HasFatalFailure());
  std::optional<RealApplicationWindow> person;
  if (GetParam().personInFront) {
    person = personInFront();
  } else {
    activate(form.windowID);
  }
  ASSERT_FALSE(HasFatalFailure());

  const auto answer = programOn(form, fillAndClick("[[all('text field')[0], 'alpha'], [all('text field')[1], 'beta'], "
                                                   "[all('combo box')[0], 'b']]",
                                                   "button “OK”"));
  EXPECT_EQ(emittedText(answer, "written"), "3") << joined(answer);
  const auto output = outputOf(form);
  if (person) expectFocusStaysWith(*person);
  // "First|Second|Pick", the two entries in either order.
  std::vector<std::string> fields;
  for (std::size_t at = 0; at <= output.size();) {
    const auto end = std::min(output.find_first_of("|\n", at), output.size());
    fields.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_GE(fields.size(), 3u) << output << joined(answer);
  std::sort(fields.begin(), fields.begin() + 2);
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 3), (std::vector<std::string>{"alpha", "beta", "b"}))
      << output;
}

INSTANTIATE_TEST_SUITE_P(Zenity, FormValuesOnTheDesktopTest,
                         ::testing::Values(FormCase{"behindThePersonsWindow", true}, FormCase{"inTheActiveWindow", false}),
                         [](const auto& parameter) { return parameter.param.name; });

TEST_F(TextFieldValuesOnTheDesktopTest, AnEntryDialogBehindThePersonsWindowAnswersTheValue) {
  const auto dialog = launch("/usr/bin/zenity", {"--entry", "--text=Name"});
  ASSERT_FALSE(HasFatalFailure());
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());
  const auto answer = programOn(dialog, fillAndClick("[[all('text field')[0], 'Ada Lovelace']]", "button “OK”"));
  EXPECT_EQ(emittedText(answer, "written"), "1") << joined(answer);
  EXPECT_EQ(outputOf(dialog), "Ada Lovelace\n") << joined(answer);
  expectFocusStaysWith(person);
}

// Mousepad's find and replace dialog: each field is an entry inside a combo box.
TEST_F(TextFieldValuesOnTheDesktopTest, AFindAndReplaceDialogBehindThePersonsWindowReplacesWhatItWasGiven) {
  const auto file = temporary_.path() / "words.txt";
  std::ofstream(file) << "apple two pear\n";
  const auto editor = launch("/usr/bin/mousepad", {file.string()});
  ASSERT_FALSE(HasFatalFailure());
  activate(editor.windowID);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(outcomeOf(editor, "w.pressKey('ctrl+r', { delivery: 'foreground' })"), "done");
  std::optional<RealApplicationWindow> dialog;
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto records = MacOSComputerWindowRecord::listWindows(*desktop_, editor.processID, false);
    for (const auto& record : records.value_or(std::vector<MacOSComputerWindowRecord>{})) {
      if (record.isOnScreen && record.title == "Find and Replace") dialog = RealApplicationWindow{editor.processID, record.windowID, *record.title, {}};
    }
    return dialog.has_value();
  }, std::chrono::seconds(10))) << "no find and replace dialog showed";
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());

  // The dialog counts what it found before it replaces it, as a person waits for the count.
  const auto answer = programOn(*dialog, fillAndClick("[[all('text field')[0], 'two'], [all('text field')[1], 'three']]", "") +
                                             "await w.waitFor('1 occurrence', { timeoutMs: 3000, emit: false });\n"
                                             "const found = await w.inspect({ emit: false });\n"
                                             "await w.click(found.nodes.find((node) => String(node.description).includes('button “Replace”')));\n");
  EXPECT_EQ(emittedText(answer, "written"), "2") << joined(answer);
  EXPECT_TRUE(posted_.runUntil([&] { return documentText(editor) == "apple three pear\n"; }, kWaitLimit))
      << "the document holds \"" << documentText(editor).value_or("(nothing readable)") << "\"\n" << joined(answer);
  expectFocusStaysWith(person);
}

// GTK 4 lets no other program move its focus: its document takes the text without it.
TEST_F(TextFieldValuesOnTheDesktopTest, AGtk4EditorsDocumentBehindThePersonsWindowTakesTheText) {
  const auto editor = launch("/usr/bin/gnome-text-editor");
  ASSERT_FALSE(HasFatalFailure());
  const auto person = personInFront();
  ASSERT_FALSE(HasFatalFailure());
  const auto answer = programOn(editor, fillAndClick("[[all('text area')[0], 'Written behind the person']]", ""));
  EXPECT_EQ(emittedText(answer, "written"), "1") << joined(answer);
  EXPECT_TRUE(posted_.runUntil([&] { return documentText(editor) == "Written behind the person"; }, kWaitLimit))
      << "the document holds \"" << documentText(editor).value_or("(nothing readable)") << "\"";
  expectFocusStaysWith(person);
}

}  // namespace
}  // namespace wayfern
