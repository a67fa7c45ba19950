// Debian's chromium opened as a person opens it, after accessibility is on (chromium looks at the
// accessibility bus only as it starts): its window is readable over AT-SPI, the home window's Open puts
// the companion beside it, and a browser task asked in that companion is for that chromium window. The
// application runs as ./dev runs it for the browser, in the development service environment under which
// chromium stands for Chrome.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class ChromiumThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  // The browser programs a request names: "inspect", what the browser connection can see of the window
  // the companion is beside; "connect", the connection set up with the person (the setup card).
  static foundation::Json browserProgram(const std::string& word, const std::string& code) {
    return foundation::JsonObject{
        {"words", foundation::JsonArray{word}},
        {"text", foundation::JsonArray{"Working in the browser."}},
        {"toolCall", foundation::JsonObject{{"mcpServer", "corvane_talvo_browser"},
                                            {"tool", "run_browser"},
                                            {"arguments", foundation::JsonObject{{"code", code}}}}}};
  }
  static void SetUpTestSuite() {
    ASSERT_NO_FATAL_FAILURE(startDesktop(kScreenWidth, 1000));
    suiteApplication_ = new wayfern::testing::PackagedApplication(*session_, *server_, *accountService_);
    suiteApplication_->addSetting("CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT=development");
    const foundation::JsonArray programs{
        browserProgram("inspect", "return await browser.connection.inspect();"),
        browserProgram("connect", "return await browser.connection.prepare({ userInteraction: true });")};
    const foundation::Json scenario = foundation::JsonObject{
        {"conversations", foundation::JsonObject{{"reply", foundation::JsonArray{"Nothing asked for."}},
                                                 {"replies", programs}}}};
    suiteApplication_->writeScenario(foundation::writeJson(scenario).value());
    ASSERT_NO_FATAL_FAILURE(suiteApplication_->launch());
  }

  // chromium on a page of its own, with a fresh profile of the case's (as root it needs no sandbox), at
  // the screen's left with room for the companion at its right; the home window further right, its Open
  // in sight.
  std::unique_ptr<DebianApplication> startChromium() {
    // The application outlives the cases: a profile shared by them would hand a case's chromium to the
    // one of the case before while that one still shuts down.
    const auto profile = app_->folder() / ("chromium-profile-" +
                                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::vector<std::string> arguments{"--user-data-dir=" + profile.string(), "--no-first-run",
                                       "--no-default-browser-check", "--password-store=basic",
                                       "--disable-background-networking"};
    if (::geteuid() == 0) arguments.emplace_back("--no-sandbox");
    arguments.emplace_back("data:text/html,<title>Shop</title><h1>Shop</h1>");
    auto chromium = startApplication("/usr/bin/chromium", arguments);
    if (!chromium) return nullptr;
    place(chromium->window(), 0, 40, 760, 900);
    place(app_->homeWindow(), kScreenWidth - 780, 40, 760, 875);
    return chromium;
  }

  // The companion opened beside chromium's window once that window is on the accessibility bus.
  void openTheCompanionBesideReadable(const DebianApplication& chromium) {
    ASSERT_TRUE(wayfern::testing::pumpUntil(
        [&] { return !accessibleFacts(chromium.processID(), "frame", "Shop - Chromium").empty(); }, 30s))
        << "chromium's window is not on the accessibility bus";
    ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(chromium.window()));
  }

  static constexpr int kScreenWidth = 1600;
};

TEST_F(ChromiumThroughTheFrontDoor, StartedWithAccessibilityOnItIsReadableAndGetsTheCompanionBeside) {
  auto chromium = startChromium();
  ASSERT_TRUE(chromium);
  EXPECT_TRUE(wayfern::testing::pumpUntil(
      [&] { return !accessibleFacts(chromium->processID(), "frame", "Shop - Chromium").empty(); }, 30s))
      << "chromium's window is not on the accessibility bus";
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(chromium->window()));
  screenshot("chromium-companion-beside.png");
}

// How the stand-in runtime's log tells a browser setup form it put to the application.
constexpr std::string_view kSetupForm = R"("corvane_talvo_interaction_kind":"browser_setup")";

// The stand-in runtime's log line of the browser tool's answer in this case, once it came.
std::string browserToolAnswer(const wayfern::testing::PackagedApplication& app, std::size_t logBefore) {
  std::string answer;
  wayfern::testing::pumpUntil(
      [&] {
        const auto log = foundation::testing::readTestFile(app.standInFolder() / "stand-in.log");
        const auto at = log.find("MCP tool answer for ", std::min(logBefore, log.size()));
        const auto end = at == std::string::npos ? std::string::npos : log.find('\n', at);
        if (end == std::string::npos) return false;
        answer = log.substr(at, end - at);
        return true;
      },
      90s);
  return answer;
}

// The companion's turn source is chromium's window as the window list has it, and chromium is the
// testing Chrome the development environment accepts: the program reaches the browser connection (no
// extension is connected here) rather than stopping at the source window.
TEST_F(ChromiumThroughTheFrontDoor, ABrowserTaskAskedBesideItIsForItsWindow) {
  auto chromium = startChromium();
  ASSERT_TRUE(chromium);
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBesideReadable(*chromium));
  const auto logBefore = foundation::testing::readTestFile(app_->standInFolder() / "stand-in.log").size();
  ASSERT_TRUE(send("inspect the browser", Composer::clicked));
  const std::string answer = browserToolAnswer(*app_, logBefore);
  ASSERT_FALSE(answer.empty()) << "the browser tool never answered";
  EXPECT_EQ(answer.find("sourceWindowUnavailable"), std::string::npos) << answer;
  // The provider found chromium's window (its bounds and address are what connections are matched by)
  // and went on to look for the connection.
  EXPECT_NE(answer.find(R"(\"uniqueSourceURLStatus\":\"observed\")"), std::string::npos) << answer;
  EXPECT_NE(answer.find(R"(\"reason\":\"noAuthenticatedChromeConnections\")"), std::string::npos) << answer;
  screenshot("chromium-companion-browser-task.png");
}

// Asked to set the connection up, the companion beside chromium shows the setup card for chromium's
// window, its Connect for the person to press.
TEST_F(ChromiumThroughTheFrontDoor, ABrowserTaskBesideItShowsTheSetupCard) {
  auto chromium = startChromium();
  ASSERT_TRUE(chromium);
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBesideReadable(*chromium));
  const auto logBefore = foundation::testing::readTestFile(app_->standInFolder() / "stand-in.log").size();
  ASSERT_TRUE(send("connect the browser", Composer::clicked));
  // chromium's profile tells nothing of the extension ("unknown"): the automatic setup's form comes first,
  // which the page answers itself, then the person's, the card with its Connect.
  const auto setupForms = [&] {
    const auto log = foundation::testing::readTestFile(app_->standInFolder() / "stand-in.log");
    std::size_t count = 0;
    for (auto at = log.find(kSetupForm, std::min(logBefore, log.size())); at != std::string::npos;
         at = log.find(kSetupForm, at + 1)) {
      ++count;
    }
    return count;
  };
  const bool shown = wayfern::testing::pumpUntil([&] { return setupForms() >= 2; }, 60s);
  screenshot("chromium-companion-setup-card.png");
  EXPECT_TRUE(shown) << "no setup card for the person; the stand-in runtime's log: "
                     << foundation::testing::readTestFile(app_->standInFolder() / "stand-in.log").substr(logBefore);
}

}  // namespace
}  // namespace wayfern::front_door
