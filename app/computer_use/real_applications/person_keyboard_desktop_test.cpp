// The person writes in a panel of ours beside a Debian editor (as in the companion's composer) while a
// program works the editor in the foreground: the program's clicks, keys and menu choice wait while the
// person types, each takes the keyboard only for itself and gives it back to the panel, and every
// character the person typed stays in the panel, while the editor's document holds only what the
// program typed; a person who types on and on has the program's foreground input refused, nothing sent.
#include <fstream>
#include <thread>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/own_process_panel.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class PersonKeyboardOnTheDesktopTest : public RealApplicationOnTheDesktopTest {
 protected:
  // The editor on an empty file, moved clear of the panel, which the person clicks and so writes in.
  void SetUp() override {
    RealApplicationOnTheDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    const auto file = temporary_.path() / "empty.txt";
    std::ofstream{file};
    editor_ = launch("/usr/bin/mousepad", {"--disable-server", file.string()});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(person({"windowmove", "--sync", std::to_string(editor_.windowID), "420", "40"}));
    auto panel = platform::testing::OwnProcessPanel::open(session_->displayName(), 20, 40);
    ASSERT_TRUE(panel) << panel.error();
    panel_ = std::move(*panel);
    const auto [x, y] = panel_->centre();
    ASSERT_TRUE(person({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    ASSERT_TRUE(posted_.runUntil([&] { return keyboardInThePanel(); }, kWaitLimit)) << "the panel never took the keyboard";
  }
  void TearDown() override {
    panel_.reset();
    RealApplicationOnTheDesktopTest::TearDown();
  }

  // What the person does with the session's pointer and keyboard (xdotool); false when it did not run.
  bool person(const std::vector<std::string>& arguments) {
    auto run = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), arguments,
                                             session_->clientEnvironment());
    return run && run->waitForExit(60s).value_or(std::nullopt).has_value();
  }
  // The person types `text` at a person's pace, on a thread of its own, from the moment the call returns.
  std::jthread typeMeanwhile(const std::string& text) {
    return std::jthread([this, text] { EXPECT_TRUE(person({"type", "--delay", "120", text})); });
  }
  bool keyboardInThePanel() {
    const auto holder = desktop_->inputFocusHolder();
    return holder && holder->window == panel_->windowID();
  }

  // The program's outcome of each call, in order: "done" or the failure's code.
  std::vector<std::string> outcomesOf(const std::vector<std::string>& calls) {
    std::string body =
        "const find = async (start) => (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).startsWith(start));\n"
        "const outcomes = [];\n";
    for (const auto& call : calls) {
      body += "try { await " + call + "; outcomes.push('done'); }\n"
              "catch (error) { outcomes.push(String(error.code ?? error.message ?? error)); }\n";
    }
    body += "emit('outcomes ' + JSON.stringify(outcomes));\n";
    const auto answer = programOn(editor_, body);
    std::vector<std::string> outcomes;
    const auto emittedOutcomes = emitted(answer, "outcomes");
    if (const auto* list = emittedOutcomes.ifArray()) {
      for (const auto& outcome : *list) outcomes.push_back(outcome.ifString() != nullptr ? *outcome.ifString() : "?");
    }
    if (outcomes.empty()) outcomes.push_back("no outcomes: " + joined(answer));
    return outcomes;
  }

  std::string document() { return documentText(editor_).value_or("(unread)"); }
  std::string selectedText() {
    const auto area = firstOfRole(editor_, "AXTextArea");
    if (!area) return "(unread)";
    const auto selected = client_->copyAttributeValue(*area, "AXSelectedText");
    return selected && selected->as<std::string>() != nullptr ? *selected->as<std::string>() : std::string("(unread)");
  }
  std::optional<platform::AccessibilityElement> firstOfRole(const RealApplicationWindow& window, const std::string& role) {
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

  RealApplicationWindow editor_;
  std::unique_ptr<platform::testing::OwnProcessPanel> panel_;
};

TEST_F(PersonKeyboardOnTheDesktopTest, ThePersonsTypingStaysInThePanelWhileAProgramWorksTheEditorInTheForeground) {
  auto typing = typeMeanwhile("abc while clicking");
  ASSERT_TRUE(posted_.runUntil([&] { return !panel_->typedText().empty(); }, kWaitLimit)) << "the person's typing never began";
  // The program begins while the person types.
  const auto outcomes = outcomesOf({"w.click([200, 200], { delivery: 'foreground' })",
                                    "w.typeText('agent', { delivery: 'foreground' })",
                                    "w.click(await find('menu \u201CEdit'))",
                                    "w.click(await find('menu item \u201CSelect All'))"});
  typing.join();
  EXPECT_EQ(outcomes, (std::vector<std::string>{"done", "done", "done", "done"}));
  EXPECT_TRUE(posted_.runUntil([&] { return keyboardInThePanel(); }, kWaitLimit)) << "the keyboard stayed with the editor";
  ASSERT_TRUE(person({"type", "--delay", "60", " more"}));

  EXPECT_TRUE(posted_.runUntil([&] { return panel_->typedText() == "abc while clicking more"; }, kWaitLimit))
      << "the panel holds \"" << panel_->typedText() << "\"";
  EXPECT_EQ(document(), "agent");
  EXPECT_TRUE(posted_.runUntil([&] { return selectedText() == "agent"; }, kWaitLimit)) << "Edit > Select All selected " << selectedText();
}

TEST_F(PersonKeyboardOnTheDesktopTest, AProgramsForegroundInputIsRefusedWhileThePersonTypesOnAndOn) {
  // Some fifteen seconds of typing: from the program's start, longer than foreground input waits for a pause.
  const std::string text =
      "the person writes a long message in the panel and keeps on typing it while the program waits for them to pause "
      "which they do not";
  auto typing = typeMeanwhile(text);
  ASSERT_TRUE(posted_.runUntil([&] { return !panel_->typedText().empty(); }, kWaitLimit)) << "the person's typing never began";
  const auto outcomes = outcomesOf({"w.typeText('agent', { delivery: 'foreground' })"});
  typing.join();
  EXPECT_EQ(outcomes, (std::vector<std::string>{"foregroundHeldForPersonTyping"}));
  EXPECT_TRUE(posted_.runUntil([&] { return panel_->typedText() == text; }, kWaitLimit)) << "the panel holds \"" << panel_->typedText() << "\"";
  EXPECT_EQ(document(), "");
}

}  // namespace
}  // namespace wayfern
