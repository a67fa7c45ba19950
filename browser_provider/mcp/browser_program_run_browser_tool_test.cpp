#include "browser_provider/mcp/browser_program_run_browser_tool.hpp"

#include <gtest/gtest.h>

#include <string>

namespace browser_provider {
namespace {

// The sentences the model must read, in the order of the description's six points.
TEST(BrowserProgramRunBrowserToolTest, DescriptionStatesItsPointsInOrder) {
  const std::string_view sentences[] = {
      "Browser webpage JavaScript.",
      "Discovery and inspection results are evidence, not connection controllers.",
      "corvane_talvo_desktop.js",
      "Runs JavaScript against the closed Corvane Talvo Browser Client API.",
      "`browser.connection.inspect",
      "`browser.page.evaluate",
      "The preference is evidence, not a target capability or default enforced by the Provider.",
      "An explicit user target overrides it.",
      "defaults to 3000 ms, and accepts at most 120000 ms",
      "Only one waiter may be pending per browser connection.",
      "Dialog IDs never survive a Tool Call.",
      "retains the newest 500 entries, defaults to the newest 100 matching entries",
      "Decline and cancel end the whole run_browser Tool Call and cannot be caught by JavaScript.",
      "The code argument is an async function body: use top-level await and a top-level return.",
      "Multiple browser instances may legitimately be present.",
      "Always take the current connectionId from that same-call inventory evidence.",
      "Node, files, Shell, arbitrary network access, raw CDP, and raw Native Messaging are absent.",
  };
  const std::string_view description = runBrowserToolDescription();
  std::size_t position = 0;
  for (const std::string_view sentence : sentences) {
    SCOPED_TRACE(std::string(sentence));
    const std::size_t found = description.find(sentence, position);
    ASSERT_NE(found, std::string_view::npos);
    position = found + sentence.size();
  }
  EXPECT_TRUE(description.starts_with(sentences[0]));
  EXPECT_TRUE(description.ends_with(sentences[std::size(sentences) - 1]));
}

TEST(BrowserProgramRunBrowserToolTest, EveryCallOfTheClientIsNamed) {
  const std::string_view calls[] = {
      "browser.connection.inspect", "browser.connection.prepare", "browser.instances.list",
      "browser.targetPreference.get", "browser.history", "browser.windows.list", "browser.tabs.list",
      "browser.tabs.new", "browser.tabs.close", "browser.page.waitForFileChooser", "browser.page.getJsDialog",
      "browser.downloads.waitFor", "browser.page.inspect", "browser.page.visibleText", "browser.page.logs",
      "browser.page.screenshot", "browser.page.waitFor(", "browser.page.waitForURL", "browser.page.waitForLoadState",
      "browser.page.expectNavigation", "browser.page.navigate", "browser.page.back", "browser.page.forward",
      "browser.page.reload", "browser.page.click(", "browser.page.scroll(", "browser.page.clickPoint",
      "browser.page.doubleClickPoint", "browser.page.dragPath", "browser.page.move", "browser.page.scrollPoint",
      "browser.page.press", "browser.page.typeText", "browser.page.fill", "browser.page.select",
      "browser.page.locator", "browser.page.getByRole", "browser.page.getByText", "browser.page.getByLabel",
      "browser.page.getByPlaceholder", "browser.page.getByTestId", "browser.page.evaluate",
  };
  for (const std::string_view call : calls) {
    EXPECT_NE(runBrowserToolDescription().find(call), std::string_view::npos) << call;
  }
  EXPECT_EQ(*runBrowserToolDefinition().findString("description"), runBrowserToolDescription());
  EXPECT_EQ(&runBrowserToolDefinition(), &runBrowserToolDefinition());
}

}  // namespace
}  // namespace browser_provider
