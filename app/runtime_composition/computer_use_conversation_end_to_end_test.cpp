// Computer use end to end: one conversation of the composed runtime against the stand-in runtime,
// whose shipped computer-use scenario calls "js" in every turn with the next program an agent would
// write, run by the real worker against the desktop target program on a display of the test's own.
// Each step is checked where it lands: what the target says was done to its main window (how often its
// button was pressed, the menu item chosen, the text field's text), which popups it has on the screen,
// and, where the answer is the thing asked for, what the tool answered.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "app/runtime_composition/testing/desktop_program_composition_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class ComputerUseConversationOnTheDesktopTest : public testing::DesktopProgramCompositionFixture {
 protected:
  void SetUp() override {
    DesktopProgramCompositionFixture::SetUp();
    if (HasFatalFailure()) return;
    const auto report = target_->command("open-lines Report Quarterly report|Budget overview");
    ASSERT_TRUE(report && report->starts_with("ok opened Report")) << report.value_or(report.error());
    const auto rows = target_->command("open-scrolled Rows " + std::to_string(kListRows) + " Rows");
    ASSERT_TRUE(rows && rows->starts_with("ok opened Rows")) << rows.value_or(rows.error());
    auto desktop = platform::X11Desktop::open({session_->displayName(), 2s, posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
  }
  void TearDown() override {
    desktop_.reset();
    DesktopProgramCompositionFixture::TearDown();
  }

  static constexpr int kListRows = 40;

  // The programs of the shipped scenario, in the order its turns call them.
  static foundation::Json shippedScenario() {
    const auto file = std::filesystem::path(foundation::testing::buildPath("CT_STAND_IN_SCENARIOS")) / "computer-use.json";
    auto scenario = foundation::readJson(testing::readTestFile(file));
    if (!scenario) throw std::runtime_error("cannot read " + file.string());
    return std::move(*scenario);
  }

  // "pressed=COUNT|chosen=ITEM|name=TEXT": what was done to the target's main window, by its own account.
  std::string mainWindowState() {
    const auto state = target_->command("full-state main");
    return state && state->starts_with("ok ") ? state->substr(3) : "no state: " + state.value_or(state.error());
  }

  // Whether a popup of the target's (its open menu) is on the screen.
  bool targetHasAPopup() {
    constexpr std::int64_t kPopupLayer = 101;
    for (const auto& record : desktop_->copyOnScreenWindowList().value_or(platform::WindowRecordList{})) {
      const auto* owner = record.find(platform::window_record_key::ownerPID);
      const auto* layer = record.find(platform::window_record_key::layer);
      if (owner != nullptr && layer != nullptr && owner->integerValue() == target_->processID() &&
          layer->integerValue() == kPopupLayer) {
        return true;
      }
    }
    return false;
  }

  // Whether the target comes to show what `shown` looks for.
  bool targetShows(const std::function<bool()>& shown) { return posted_.runUntil(shown, kWaitLimit); }

  platform::testing::PostedWork posted_;
  std::shared_ptr<platform::X11Desktop> desktop_;
};

TEST_F(ComputerUseConversationOnTheDesktopTest, OneConversationDrivesTheTargetWindowAStepPerTurn) {
  // What each turn's program must have done, in the scenario's order: at the target, and in the tool's answer.
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> steps{
      {"list the windows",
       [&](const std::string& reply) {
         // Windows by their titles and applications: a window id means nothing to a person reading the card.
         EXPECT_NE(reply.find("- \u201cTarget main\u201d of stand-in-desktop-target"), std::string::npos) << reply;
         EXPECT_NE(reply.find("\u201cReport\u201d"), std::string::npos) << reply;
         EXPECT_EQ(reply.find(std::to_string(windowID_)), std::string::npos) << reply;
       }},
      {"inspect the main window",
       [&](const std::string& reply) {
         EXPECT_NE(reply.find("Press me"), std::string::npos) << reply;
         EXPECT_NE(reply.find("Open dialog"), std::string::npos) << reply;
       }},
      {"click the button by its element",
       [&](const std::string& reply) {
         // The program reads the pressed button back before it ends, so the count is final.
         EXPECT_TRUE(mainWindowState().starts_with("pressed=1|")) << "pressed more than once, or not at all: " << mainWindowState();
         EXPECT_NE(reply.find("Clicked element e"), std::string::npos) << reply;
       }},
      {"type into the field and read it back",
       [&](const std::string& reply) {
         EXPECT_TRUE(targetShows([&] { return mainWindowState().ends_with("|name=Typed by the agent"); })) << mainWindowState();
         EXPECT_NE(reply.find("The field reads back: "), std::string::npos) << reply;
         EXPECT_NE(reply.find("Typed by the agent", reply.find("reads back")), std::string::npos) << reply;
       }},
      {"choose a menu item",
       [&](const std::string& reply) {
         EXPECT_NE(reply.find("The menu shows: menu item “New”, menu item “Open”, menu item “Close”"), std::string::npos) << reply;
         EXPECT_TRUE(targetShows([&] { return mainWindowState().find("|chosen=Open|") != std::string::npos; })) << mainWindowState();
         EXPECT_NE(reply.find("Chose \"Open\" (element e"), std::string::npos) << reply;
         EXPECT_TRUE(targetShows([&] { return !targetHasAPopup(); })) << "the menu is still open";
       }},
      {"capture and recognise the report window",
       [&](const std::string& reply) {
         EXPECT_NE(reply.find("\n- Quarterly report\n- Budget overview\n"), std::string::npos) << reply;
       }},
      {"read the long list page by page",
       [&](const std::string& reply) {
         // As many rows as the list has, all of them in order: every row once.
         std::string listed;
         for (int row = 1; row <= kListRows; ++row) listed += fmt::format("\n- Row {:04d}", row);
         EXPECT_NE(reply.find("Read " + std::to_string(kListRows) + " rows in "), std::string::npos) << reply;
         EXPECT_NE(reply.find(" screens:" + listed), std::string::npos) << reply;
       }},
  };
  const auto scenario = shippedScenario();
  const auto* programs = scenario.find("conversations")->find("toolCalls")->ifArray();
  ASSERT_EQ(programs->size(), steps.size()) << "every program of the scenario has its check here";

  startOnTheDesktop(scenario);
  const auto conversation = startConversation();
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const auto& [step, check] = steps[index];
    SCOPED_TRACE(step);
    const auto outcome = runTurn(conversation, "Next, please: " + step);
    RecordProperty(step, outcome.toolAnswer);
    // The program's output is the tool's answer; the agent says what it did in words.
    const foundation::Json& program = (*programs)[index];
    EXPECT_EQ(outcome.reply, *program.find("reply")->ifArray()->front().ifString() + *program.find("answer")->ifArray()->front().ifString())
        << outcome.reply << outcome.toolAnswer;
    check(outcome.toolAnswer);
  }
  // Once every program has run, the conversation goes on without one.
  EXPECT_EQ(replyToTurn(conversation, "And now?"), *scenario.find("conversations")->find("reply")->ifArray()->front().ifString());
}

}  // namespace
}  // namespace wayfern
