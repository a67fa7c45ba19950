// The desktop program tool end to end on a display of the test's own (Xvfb + openbox + the accessibility
// bus): the composed runtime started against the stand-in runtime, whose every turn calls "js" with a
// desktop program; the real worker runs it and its native calls reach the target program's window over
// X11 and AT-SPI; the tool's answer comes back as the turn's reply.
#include <gtest/gtest.h>

#include "app/runtime_composition/testing/desktop_program_composition_fixture.hpp"

namespace wayfern {
namespace {

class DesktopProgramOnTheDesktopEndToEndTest : public testing::DesktopProgramCompositionFixture {
 protected:
  // Composes with the stand-in calling "js" with `code` in every turn, starts, runs one turn and
  // answers the text of its reply.
  std::string replyToOneTurn(const std::string& code, std::optional<std::string> displayName = std::nullopt) {
    const foundation::Json scenario = foundation::JsonObject{
        {"conversations", foundation::JsonObject{
                              {"reply", foundation::JsonArray{"The program printed:"}},
                              {"toolCall", foundation::JsonObject{{"namespace", "corvane_talvo_desktop"},
                                                                  {"tool", "js"},
                                                                  {"arguments", foundation::JsonObject{{"code", code}}}}}}}};
    startOnTheDesktop(scenario, std::move(displayName));
    return replyToTurn(startConversation(), "go");
  }
};

TEST_F(DesktopProgramOnTheDesktopEndToEndTest, ATurnRunsADesktopProgramThatClicksTheTargetsButton) {
  auto second = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(second) << second.error();
  const auto secondWindow = (*second)->openWindow("main", "Second target");
  ASSERT_TRUE(secondWindow) << secondWindow.error();
  const auto reply = replyToOneTurn(
      "emit(String(6 * 7));\n"
      "const listing = await computer.listWindows();\n"
      "emit('listed ' + listing.windows.map((window) => window.windowId + ' ' + window.bundleIdentifier).join(', '));\n"
      "const w = computer.getWindow(" + std::to_string(windowID_) + ");\n"
      "const observed = await w.inspect({ emit: false });\n"
      "const button = observed.nodes.find((node) => String(node.description).includes('Press me'));\n"
      // In the foreground: X11 toolkits take no click sent behind the user's back.
      "await w.click(button, { delivery: 'foreground' });\n"
      // A wait whose read of a changing tree was incomplete says so rather than no: it is asked again.
      "let pressed = false;\n"
      "for (let attempt = 0; attempt < 5 && !pressed; ++attempt) {\n"
      "  pressed = (await w.waitFor({ text: 'Pressed 1 time' }, { timeoutMs: 3000 })).conditionMet === true;\n"
      "}\n"
      "emit('clicked ' + button.id + (pressed ? ', pressed' : ', not pressed'));\n"
      "const opener = (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).includes('Open dialog'));\n"
      "await w.click(opener, { delivery: 'foreground' });\n"
      "const after = await w.inspect({ emit: false });\n"
      "emit('settled ' + JSON.stringify(after.observationSettle));\n");
  RecordProperty("reply", reply);
  EXPECT_TRUE(reply.starts_with("The program printed:")) << reply;
  EXPECT_NE(reply.find("\n\n42"), std::string::npos) << reply;
  // Both instances of the target program are listed, each with its own window.
  const auto listed = reply.substr(reply.find("listed "), reply.find('\n', reply.find("listed ")) - reply.find("listed "));
  EXPECT_NE(listed.find(std::to_string(windowID_) + " "), std::string::npos) << listed;
  EXPECT_NE(listed.find(std::to_string(*secondWindow) + " "), std::string::npos) << listed;
  EXPECT_NE(reply.find(", pressed"), std::string::npos) << reply;
  EXPECT_NE(reply.find("clicked e"), std::string::npos) << reply;
  // The read after the click waited for the target to fall quiet.
  EXPECT_NE(reply.find(R"(settled {"elapsedMs":)"), std::string::npos) << reply;
  EXPECT_NE(reply.find(R"("method":"accessibilityNotifications")"), std::string::npos) << reply;
  // The dialog the click opened is reported once, near the end of the answer, as a new window of the target.
  const auto windows = reply.find(R"({"actionWindowCandidates":[{)");
  ASSERT_NE(windows, std::string::npos) << reply;
  const auto candidates = reply.substr(windows, reply.find('\n', windows) - windows);
  EXPECT_NE(candidates.find(R"("changes":["new","activated"])"), std::string::npos) << candidates;
  EXPECT_NE(candidates.find(R"("sameProcess":true)"), std::string::npos) << candidates;
}

TEST_F(DesktopProgramOnTheDesktopEndToEndTest, AnOpenedMenuIsWatchedAndItsProtectionWarnsThatItIsUnavailable) {
  const auto reply = replyToOneTurn(
      "const w = computer.getWindow(" + std::to_string(windowID_) + ");\n"
      "const menu = (await w.inspect({ emit: false })).nodes.find((node) => String(node.description).includes('Menu'));\n"
      "await w.click(menu, { delivery: 'foreground' });\n"
      // The menu's opening reaches the watch as a notification of its own, after the click has answered.
      "let read = {};\n"
      "for (let attempt = 0; attempt < 20 && !read.menuProtectionWarning; ++attempt) read = await w.inspect({ emit: false });\n"
      "emit('menus ' + JSON.stringify(read.menuProtection) + ' ' + read.menuProtectionWarning);\n");
  RecordProperty("reply", reply);
  // X11 lets no client hold back another's input, so the watch counts the menu and says it cannot protect.
  EXPECT_NE(reply.find(R"(menus {"activeTapCount":0,"closedCount":0,"openedCount":1,"suppressedCount":0})"
                       " menuProtectionUnavailable: symbolUnavailable"),
            std::string::npos)
      << reply;
}

TEST_F(DesktopProgramOnTheDesktopEndToEndTest, ADesktopThatCannotBeReachedIsReportedAndItsCallsFail) {
  const auto reply = replyToOneTurn(
      "try { await computer.listApplications(); emit('listed'); } catch (error) { emit('failed: ' + String(error.message || error)); }",
      ":4093");
  EXPECT_NE(reply.find("failed: "), std::string::npos) << reply;
  EXPECT_EQ(reply.find("listed"), std::string::npos) << reply;
  const auto reports = reports_->reports();
  EXPECT_TRUE(std::ranges::any_of(reports, [](const AgentRuntimeErrorReport& report) {
    return report.operation == "computer_program_desktop" && report.code == "desktopUnavailable";
  }));
}

}  // namespace
}  // namespace wayfern
