// Debian's chromium opened as a person opens it, after accessibility is on (chromium looks at the
// accessibility bus only as it starts): its window is readable over AT-SPI, the home window's Open and
// the mascot put the companion beside it, also once a person ordered in the fixture shop and downloaded
// the receipt, and a browser task asked in that companion is for that chromium window. The application
// runs as ./dev runs it for the browser, in the development service environment under which chromium
// stands for Chrome.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/process_parent.hpp"
#include "platform/browser_installation/testing/chromium_socket_folder.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"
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
    ASSERT_NO_FATAL_FAILURE(startDesktop(kScreenWidth, kScreenHeight));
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
    shop_ = new stand_ins::FixturePagesServer(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"));
  }
  static void TearDownTestSuite() {
    delete shop_;
    shop_ = nullptr;
    // Each case's chromium has ended by now, and its profile goes with the application's folder.
    std::error_code unreadable;
    const auto folder = suiteApplication_ != nullptr ? suiteApplication_->folder() : std::filesystem::path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
      if (entry.path().filename().string().starts_with("chromium-profile-")) {
        platform::testing::removeChromiumSocketFolder(entry.path());
      }
    }
    FrontDoorDesktop::TearDownTestSuite();
  }

  // chromium on `page`, with a fresh profile of the case's (as root it needs no sandbox) that saves
  // downloads to `downloads()` without asking, at the screen's left with room for the companion at its
  // right; the home window further right, its Open in sight. The fixture shop's sites lead to `shop_`.
  std::unique_ptr<DebianApplication> startChromium(const std::string& page = "data:text/html,<title>Shop</title><h1>Shop</h1>") {
    // The application outlives the cases: a profile shared by them would hand a case's chromium to the
    // one of the case before while that one still shuts down.
    const auto profile = app_->folder() / ("chromium-profile-" + runName());
    std::filesystem::create_directories(profile / "Default");
    std::filesystem::create_directories(downloads());
    foundation::testing::writeTestFile(
        profile / "Default" / "Preferences",
        foundation::writeJson(foundation::JsonObject{
                                  {"download", foundation::JsonObject{{"default_directory", downloads().string()},
                                                                      {"directory_upgrade", true},
                                                                      {"prompt_for_download", false}}}})
            .value());
    std::vector<std::string> arguments{"--user-data-dir=" + profile.string(), "--no-first-run",
                                       "--no-default-browser-check", "--password-store=basic",
                                       "--disable-background-networking",
                                       "--host-resolver-rules=" + stand_ins::FixturePagesServer::hostResolverRules()};
    if (::geteuid() == 0) arguments.emplace_back("--no-sandbox");
    arguments.push_back(page);
    auto chromium = startApplication("/usr/bin/chromium", arguments);
    if (!chromium) return nullptr;
    place(chromium->window(), 0, 40, 760, 900);
    place(app_->homeWindow(), kScreenWidth - 780, 40, 760, 875);
    return chromium;
  }
  // The case's name, and the run's within it.
  std::string runName() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name() + run_; }
  std::filesystem::path downloads() const { return app_->folder() / ("downloads-" + runName()); }

  // Whether chromium's window shows `title` over AT-SPI within 30 s.
  bool showsTitle(const DebianApplication& chromium, const std::string& title) const {
    return wayfern::testing::pumpUntil([&] { return !accessibleFacts(chromium.processID(), "frame", title).empty(); },
                                       30s);
  }
  // As a person orders in the fixture shop, with the keyboard: the name and e-mail typed into the form's
  // fields, Return, then on the thank-you page the receipt's link and Return. chromium then lists its
  // download bubble, and the link's address bubble, among its windows over AT-SPI, though they lie in
  // its window.
  void orderAndDownloadTheReceipt(const DebianApplication& chromium) {
    ASSERT_TRUE(showsTitle(chromium, "Fixture shop - Chromium")) << "the shop's page never showed";
    const std::size_t ordersBefore = shop_->orders().size();
    ASSERT_TRUE(pressKeys("Tab") && typeText("Ada") && pressKeys("Tab") && typeText("ada@example.test") &&
                pressKeys("Return"));
    ASSERT_TRUE(showsTitle(chromium, "Thank you - Chromium")) << "the order never reached the thank-you page";
    ASSERT_EQ(shop_->orders().size(), ordersBefore + 1) << "the shop kept no order";
    ASSERT_TRUE(pressKeys("Tab") && pressKeys("Return"));
    const auto receipt = downloads() / "receipt.txt";
    const bool saved = wayfern::testing::pumpUntil(
        [&] { return foundation::testing::readTestFile(receipt) == stand_ins::kFixtureShopReceipt; }, 30s);
    if (!saved) screenshot("no-receipt.png");
    ASSERT_TRUE(saved) << "the receipt never reached " << receipt;
  }
  // The window as a person keeps a browser, wide and as tall as the screen: the companion makes its room
  // by narrowing it, and stands as tall beside it.
  void wideAndAsTallAsTheScreen(const DebianApplication& chromium) {
    place(chromium.window(), 0, 0, 1300, kScreenHeight);
  }

  // A click on the mascot sitting on `window`; the companion then opens beside it, its page drawn.
  void openTheCompanionWithTheMascot(std::uint32_t window) {
    std::optional<ScreenFrame> figure;
    const bool sits = wayfern::testing::pumpUntil([&] { return mascotSitsOn(window, &figure); }, 30s);
    if (!sits) screenshot("mascot-elsewhere.png");
    ASSERT_TRUE(sits) << "the mascot is not on the window's top edge: overlay " << figure.value_or(ScreenFrame{})
                      << ", window " << outerFrameOf(window).value_or(ScreenFrame{});
    ASSERT_TRUE(clickAt(figure->x + figure->width / 2, figure->y + figure->height / 2));
    ASSERT_NO_FATAL_FAILURE(expectCompanionBeside(window));
  }

  // The companion opened beside chromium's window once that window is on the accessibility bus.
  void openTheCompanionBesideReadable(const DebianApplication& chromium) {
    ASSERT_TRUE(wayfern::testing::pumpUntil(
        [&] { return !accessibleFacts(chromium.processID(), "frame", "Shop - Chromium").empty(); }, 30s))
        << "chromium's window is not on the accessibility bus";
    ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(chromium.window()));
  }

  static constexpr int kScreenWidth = 1600;
  static constexpr int kScreenHeight = 1000;
  static stand_ins::FixturePagesServer* shop_;
  std::string run_;
};

stand_ins::FixturePagesServer* ChromiumThroughTheFrontDoor::shop_ = nullptr;

TEST_F(ChromiumThroughTheFrontDoor, StartedWithAccessibilityOnItIsReadableAndGetsTheCompanionBeside) {
  auto chromium = startChromium();
  ASSERT_TRUE(chromium);
  EXPECT_TRUE(wayfern::testing::pumpUntil(
      [&] { return !accessibleFacts(chromium->processID(), "frame", "Shop - Chromium").empty(); }, 30s))
      << "chromium's window is not on the accessibility bus";
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(chromium->window()));
  screenshot("chromium-companion-beside.png");
}

// A person ordered in the shop and saved the receipt, chromium wide and as tall as the screen: the mascot
// on chromium opens the companion beside it, and so does the home window's Open once the person turned to
// the home window, chromium behind it. Each with a chromium of its own.
TEST_F(ChromiumThroughTheFrontDoor, AfterAnOrderTheMascotAndOpenPutTheCompanionBesideIt) {
  struct Entry {
    const char* name;
    std::function<void(std::uint32_t)> open;
  };
  const Entry entries[] = {
      {"mascot", [&](std::uint32_t window) { openTheCompanionWithTheMascot(window); }},
      {"open", [&](std::uint32_t window) {
         ASSERT_NO_FATAL_FAILURE(activate(app_->homeWindow()));
         ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(window));
       }}};
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    run_ = entry.name;
    auto chromium = startChromium(shop_->url(stand_ins::kFixtureSiteA, "/shop.html"));
    ASSERT_TRUE(chromium);
    ASSERT_NO_FATAL_FAILURE(orderAndDownloadTheReceipt(*chromium));
    ASSERT_NO_FATAL_FAILURE(wideAndAsTallAsTheScreen(*chromium));
    ASSERT_NO_FATAL_FAILURE(entry.open(chromium->window()));
    screenshot("chromium-after-order-" + run_ + ".png");
  }
}

// Whether a descendant of `application` runs the companion's browser connection preflight now.
bool preflightRunsUnder(pid_t application) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream commandLine(entry.path() / "cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
    if (arguments.find("--companion-browser-preflight") == std::string::npos) continue;
    for (pid_t process = static_cast<pid_t>(std::stol(name)); process > 1; process = foundation::testing::parentProcessOf(process)) {
      if (process == application) return true;
    }
  }
  return false;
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
  // A person reads the companion a moment before asking: the connection preparation its opening began
  // has ended, so on a loaded machine the turn's two seconds for reading the window are its own.
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] { return !preflightRunsUnder(static_cast<pid_t>(app_->processID())); }, 60s))
      << "the companion's connection preflight never ended";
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
