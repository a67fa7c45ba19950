// A program's browser.page.clickPoint over the whole road as the agent runtime meets it: the stand-in MCP
// client starts the staged provider and answers the click's approval form, the provider's dispatch reaches
// chromium with the stand-in extension through the real broker and native host. The fixture page counts
// the clicks it receives in its title, which the test reads through the broker.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace live_road;

class LiveRoadClickPoint : public LiveRoadFixture {
 protected:
  // The broker with its connection, and a tab showing the page.
  void openThePage() {
    startBrokerWithItsConnection(client_, record_);
    ASSERT_TRUE(client_);
    int dispatched = 0;
    const auto created = brokerCall(*client_, target(), "tabs", "create", {JsonObject{{"url", pageURL()}}}, dispatched);
    ASSERT_TRUE(created.result) << created.errorCode;
    ASSERT_TRUE(brokerTabShowing(*client_, target(), pageURL())) << "no tab shows the page";
  }
  void TearDown() override {
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  BrowserConnectionBrokerTarget target() const { return {record_.browserInstanceID, record_.connectionID}; }
  std::string pageURL() const { return pages_->url(stand_ins::kFixtureSiteA, "/pages/pointer_click.html"); }

  // The title of the tab showing the page.
  std::string pageTitle() const {
    int dispatched = 0;
    const auto tabs = brokerCall(*client_, target(), "tabs", "query", {JsonObject{}}, dispatched);
    for (const auto& tab : tabs.result && tabs.result->ifArray() ? *tabs.result->ifArray() : JsonArray{}) {
      if (const auto* url = tab.findString("url"); url != nullptr && *url == pageURL()) {
        const auto* title = tab.findString("title");
        return title != nullptr ? *title : "";
      }
    }
    return "<no tab>";
  }

  // The client run on one program call whose approval form gets `answer`; the lines it printed.
  std::vector<std::string> clickThroughTheClient(std::string_view call, std::string_view answer,
                                                 int y = 40) const {
    const std::string program =
        "const listed = await browser.instances.list({}); const i = listed.instances[0]; "
        "const tab = (await browser.tabs.list({browserInstanceId: i.browserInstanceId, connectionId: i.connectionId}))"
        ".tabs.find((shown) => shown.url === \"" + pageURL() + "\"); "
        "const target = {browserInstanceId: i.browserInstanceId, connectionId: i.connectionId, tabId: tab.tabId}; "
        "return await browser.page." + std::string(call) + "({target, x: 100, y: " + std::to_string(y) + "});";
    const auto script = root_.path() / "click_script.txt";
    std::ofstream(script) << "initialize forms 1\nread\ninitialized\ncall 3 " << program << "\nform\nanswer " << answer
                          << "\nread\nclose\nend\n";
    auto client = platform::ChildProcess::spawn(platform::ExecutableFile(buildPath("CT_STAND_IN_MCP_CLIENT")),
                                                {script.string(), package_->provider.string()},
                                                platform::withSanitizerEnvironment(providerEnvironment()))
                      .value();
    client.closeStandardInput();
    foundation::testing::PipeReader output(client.standardOutput());
    std::istringstream printed(output.readToEnd(120s).value_or("<no end>"));
    EXPECT_EQ(client.waitForExit(kWaitLimit), (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    return lines;
  }

  // The "result" of the client's request 3, as it printed it.
  static Json resultOf(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
      if (!line.starts_with(R"(line {"id":3,)")) continue;
      auto answer = foundation::readJson(std::string_view(line).substr(5));
      if (answer && answer->find("result") != nullptr) return *answer->find("result");
    }
    return nullptr;
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
};

TEST_F(LiveRoadClickPoint, AnApprovedClickLandsOnThePageAndADeclinedOneNever) {
  openThePage();
  if (HasFatalFailure()) return;
  const auto declined = resultOf(clickThroughTheClient("clickPoint", "decline"));
  EXPECT_EQ(*declined.find("isError"), Json(true)) << foundation::writeJson(declined).value_or("");
  EXPECT_EQ(pageTitle(), "Pointer click");

  const auto lines = clickThroughTheClient("clickPoint", "accept");
  const auto approved = resultOf(lines);
  ASSERT_EQ(*approved.find("isError"), Json(false)) << foundation::writeJson(approved).value_or("");
  const Json& clicked = *approved.find("structuredContent");
  EXPECT_EQ(*clicked.findString("operation"), "clickPoint");
  EXPECT_EQ(*clicked.find("input")->find("events"), Json(JsonArray{"mouseMoved", "mousePressed", "mouseReleased"}));
  EXPECT_EQ(*clicked.find("navigation")->findString("kind"), "none");
  EXPECT_EQ(firstWithin(kWaitLimit, [&]() -> std::optional<std::string> {
              auto title = pageTitle();
              return title == "Pointer click 1" ? std::optional(title) : std::nullopt;
            }),
            std::optional<std::string>("Pointer click 1"));

  // A double click is its own approval: two more clicks.
  const auto doubled = resultOf(clickThroughTheClient("doubleClickPoint", "accept"));
  ASSERT_EQ(*doubled.find("isError"), Json(false)) << foundation::writeJson(doubled).value_or("");
  EXPECT_EQ(*doubled.find("structuredContent")->findString("operation"), "doubleClickPoint");
  EXPECT_EQ(firstWithin(kWaitLimit, [&]() -> std::optional<std::string> {
              auto title = pageTitle();
              return title == "Pointer click 3" ? std::optional(title) : std::nullopt;
            }),
            std::optional<std::string>("Pointer click 3"));

  // A button whose press opens a dialog holds the press's answer (until the session's deadline, with no
  // dialog observer on the tab to interrupt it): the click was dispatched and its outcome is unknown,
  // named by the press.
  const auto held = resultOf(clickThroughTheClient("clickPoint", "accept", 280));
  ASSERT_EQ(*held.find("isError"), Json(true)) << foundation::writeJson(held).value_or("");
  EXPECT_EQ(*held.find("content")->ifArray()->front().findString("text"), "browserProgram.outcomeUnknownAfterDispatch");
  const auto* evidence = held.find("structuredContent")->find("details")->findString("evidence");
  ASSERT_NE(evidence, nullptr) << foundation::writeJson(held).value_or("");
  EXPECT_TRUE(evidence->starts_with("mousePressed: browserProgram.")) << *evidence;
}

}  // namespace
}  // namespace browser_provider
