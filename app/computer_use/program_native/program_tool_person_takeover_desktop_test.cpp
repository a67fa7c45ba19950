// The person takes the keyboard back while the agent works in the desktop target they left in front:
// they click a window of ours and type. The agent's later foreground input of that turn neither brings
// the target back over our window nor types into it, and every key the person typed reaches our window;
// once the turn has ended (the person sent a message) the agent's foreground input reaches the target
// again, for its moment, and gives the person their window back. The same with a real Debian application
// as the target (xedit, an X toolkit editor). A person who moves the pointer while the agent's gesture
// holds it keeps it.
#include <cmath>
#include <thread>

#include "app/computer_use/program_native/testing/program_tool_desktop_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/own_process_window.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
class PersonTakeoverOnTheDesktopTest : public ProgramToolOnTheDesktopTest {
 protected:
  void SetUp() override {
    ProgramToolOnTheDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    auto own = platform::testing::OwnProcessWindow::open(session_->displayName(), "Conversation");
    ASSERT_TRUE(own) << own.error();
    own_ = std::move(*own);
  }
  void TearDown() override {
    own_.reset();
    ProgramToolOnTheDesktopTest::TearDown();
  }

  // What the person does with the session's pointer and keyboard; false when xdotool did not run.
  bool personDoes(const std::vector<std::string>& arguments) {
    auto run = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), arguments,
                                             session_->clientEnvironment());
    return run && run->waitForExit(kWaitLimit).value_or(std::nullopt).has_value();
  }
  void person(const std::vector<std::string>& arguments) { ASSERT_TRUE(personDoes(arguments)); }
  void clickOurWindow() {
    const auto centre = own_->centre();
    ASSERT_TRUE(centre) << centre.error();
    person({"mousemove", std::to_string(centre->first), std::to_string(centre->second), "click", "1"});
    ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == own_->windowID(); }))
        << "our window never took the focus; active " << desktop_->activeWindow().value_or(0);
  }
  void typeAsThePerson(const std::string& text) { person({"type", "--delay", "40", text}); }
  // The person leaves `window` in front, as a click on it would.
  void leaveInFront(std::uint32_t window) {
    ASSERT_EQ(desktop_->activateWindow(window), 0);
    ASSERT_TRUE(posted_.runUntil([&] { return desktop_->activeWindow() == window; })) << "the window never became active";
  }

  // The target's name field.
  std::string targetName() {
    const auto state = target_->command("full-state main");
    EXPECT_TRUE(state) << state.error();
    const auto at = state ? state->find("name=") : std::string::npos;
    return at == std::string::npos ? std::string("(unread)") : state->substr(at + 5);
  }

  // Where the pointer is, in top-left coordinates (the desktop gives it from the bottom left).
  platform::DesktopPoint pointer() {
    const auto bottomLeft = desktop_->mouseLocation();
    double height = 0;
    for (const auto& screen : desktop_->screens()) {
      if (screen.frame.x == 0 && screen.frame.y == 0) height = screen.frame.height;
    }
    return {bottomLeft.x, height - bottomLeft.y};
  }

  std::string window() const { return "const w = computer.getWindow(" + std::to_string(windowID_) + ");\n"; }
  // The program's outcome of `call` under `label`: "done" or the failure's code.
  static std::string attempt(const std::string& label, const std::string& call) {
    return "try { " + call + "; emit('" + label + " \"done\"'); }\n"
           "catch (error) { emit('" + label + " ' + JSON.stringify(String(error.code ?? error.message ?? error))); }\n";
  }
  static constexpr const char* kField =
      "const field = (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).includes('text field'));\n";
  static std::string outcome(const std::vector<std::string>& answer, const std::string& label) {
    const auto value = emitted(answer, label);
    return value.ifString() != nullptr ? *value.ifString() : joined(answer);
  }

  std::unique_ptr<platform::testing::OwnProcessWindow> own_;
};

TEST_F(PersonTakeoverOnTheDesktopTest, TheAgentLeavesOurWindowInFrontOnceThePersonTookItOver) {
  ASSERT_NO_FATAL_FAILURE(leaveInFront(windowID_));
  const auto clicked = program(window() + kField + attempt("click", "await w.click(field, { delivery: 'foreground' })"));
  ASSERT_EQ(outcome(clicked, "click"), "done");
  ASSERT_EQ(desktop_->activeWindow(), windowID_);

  clickOurWindow();
  typeAsThePerson("hello");
  // The same turn goes on in the target, in the foreground.
  const auto later = program(window() + kField + attempt("typing", "await w.typeText('agent', { delivery: 'foreground' })") +
                             attempt("click", "await w.click(field, { delivery: 'foreground' })"));
  typeAsThePerson(" there");

  EXPECT_EQ(outcome(later, "typing"), "foregroundTakenOverByUser");
  EXPECT_EQ(outcome(later, "click"), "foregroundTakenOverByUser");
  EXPECT_EQ(desktop_->activeWindow(), own_->windowID());
  EXPECT_EQ(own_->typedText(), "hello there");
  EXPECT_EQ(targetName(), "");

  // The person sent their message: the next turn works in the target again.
  drive(dispatcher_->releaseTurn(generation_, ThreadID::initValidatingAppServerValue("thr_1").value(),
                                 AgentTurnID::initValidatingAppServerValue("turn_1").value()),
        "the turn's end");
  const auto next = program(window() + attempt("typing", "await w.typeText('agent', { delivery: 'foreground' })"), std::nullopt,
                            "thr_1", "turn_2");
  EXPECT_EQ(outcome(next, "typing"), "done");
  EXPECT_EQ(targetName(), "agent");
  EXPECT_EQ(desktop_->activeWindow(), own_->windowID()) << "the person's window was not given back";
  EXPECT_EQ(own_->typedText(), "hello there");
}

TEST_F(PersonTakeoverOnTheDesktopTest, TheAgentLeavesOurWindowOverARealEditorOnceThePersonTookItOver) {
  auto editor = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xedit"), {}, session_->clientEnvironment(),
                                              platform::ProcessGroup::own);
  ASSERT_TRUE(editor) << editor.error().describe();
  // Its window as the programs list it; the text area lies below its buttons and message lines.
  const std::string find =
      "let listed;\n"
      "for (let attempt = 0; attempt < 50 && !listed; ++attempt) {\n"
      "  listed = (await computer.listWindows({ emit: false })).windows.find((window) => window.title === 'xedit');\n"
      "  if (!listed) await new Promise((resolve) => setTimeout(resolve, 100));\n"
      "}\n"
      "const w = computer.getWindow(listed.windowId);\n"
      "emit('editor ' + JSON.stringify(listed.windowId));\n";
  const std::string text = "{ x: 300, y: 300 }";
  const auto listed = program(find);
  const auto editorListed = emitted(listed, "editor");
  const auto* editorWindow = editorListed.ifInteger();
  ASSERT_NE(editorWindow, nullptr) << joined(listed);
  ASSERT_NO_FATAL_FAILURE(leaveInFront(static_cast<std::uint32_t>(*editorWindow)));
  const auto clicked = program(find + attempt("click", "await w.click(" + text + ", { delivery: 'foreground' })"));
  ASSERT_EQ(outcome(clicked, "click"), "done");
  ASSERT_EQ(desktop_->activeWindow(), static_cast<std::uint32_t>(*editorWindow));

  clickOurWindow();
  typeAsThePerson("hello");
  const auto later = program(find + attempt("typing", "await w.typeText('agent', { delivery: 'foreground' })") +
                             attempt("click", "await w.click(" + text + ", { delivery: 'foreground' })"));
  typeAsThePerson(" there");
  EXPECT_EQ(outcome(later, "typing"), "foregroundTakenOverByUser");
  EXPECT_EQ(outcome(later, "click"), "foregroundTakenOverByUser");
  EXPECT_EQ(desktop_->activeWindow(), own_->windowID());
  EXPECT_EQ(own_->typedText(), "hello there");

  drive(dispatcher_->releaseTurn(generation_, ThreadID::initValidatingAppServerValue("thr_1").value(),
                                 AgentTurnID::initValidatingAppServerValue("turn_1").value()),
        "the turn's end");
  const auto next = program(find + attempt("typing", "await w.typeText('agent', { delivery: 'foreground' })"), std::nullopt,
                            "thr_1", "turn_2");
  EXPECT_EQ(outcome(next, "typing"), "done");
  EXPECT_EQ(desktop_->activeWindow(), own_->windowID()) << "the person's window was not given back";
  EXPECT_EQ(own_->typedText(), "hello there");
}

TEST_F(PersonTakeoverOnTheDesktopTest, TheAgentsGestureStopsWhereThePersonMovedThePointer) {
  const auto frame = listedFrame(windowID_);
  ASSERT_TRUE(frame);
  const auto centre = own_->centre();
  ASSERT_TRUE(centre) << centre.error();
  const platform::DesktopPoint held{frame->x + 200, frame->y + 470};
  const auto isAt = [](platform::DesktopPoint pointer, platform::DesktopPoint point) {
    return std::abs(pointer.x - point.x) <= 1 && std::abs(pointer.y - point.y) <= 1;
  };
  // Once the agent holds the button down in the target, the person moves the pointer to our window.
  bool moved = false;
  std::jthread hand([&] {
    (void)foundation::testing::eventually([&] { return isAt(pointer(), held); }, kWaitLimit, std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    moved = personDoes({"mousemove", std::to_string(centre->first), std::to_string(centre->second)});
  });
  const auto answer =
      program(window() + attempt("hold", "await w.holdPointer({ x: 200, y: 470 }, { durationMs: 2500, delivery: 'foreground' })"));
  hand.join();
  ASSERT_TRUE(moved);

  EXPECT_EQ(outcome(answer, "hold"), "foregroundPointerMovedByUser");
  const auto left = pointer();
  EXPECT_TRUE(isAt(left, {static_cast<double>(centre->first), static_cast<double>(centre->second)}))
      << "the pointer is at " << left.x << "," << left.y;
  // No button is left held: their click and keys go to our window.
  clickOurWindow();
  typeAsThePerson("mine");
  EXPECT_EQ(own_->typedText(), "mine");
}

}  // namespace
}  // namespace wayfern
