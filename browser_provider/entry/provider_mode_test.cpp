#include "browser_provider/entry/provider_mode.hpp"

#include <gtest/gtest.h>

namespace browser_provider::entry_testing {
namespace {

using Mode = BrowserProviderMode;

TEST(SelectBrowserProviderMode, MatchesTheWholeArgumentList) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<BrowserProviderModeSelection> selection;
  };
  const Case cases[] = {
      {{}, BrowserProviderModeSelection{Mode::mcpServer, {}}},
      {{"--browser-connection-broker-v1"}, BrowserProviderModeSelection{Mode::connectionBroker, {}}},
      {{"--browser-program-worker-v1"}, BrowserProviderModeSelection{Mode::programWorker, {}}},
      {{"--companion-browser-preflight-v1"}, BrowserProviderModeSelection{Mode::companionPreflight, {}}},
      {{"--development-window-context-v1"}, BrowserProviderModeSelection{Mode::developmentWindowContext, {}}},
      {{"--development-window-context-v1", "bind", "--window", "7"},
       BrowserProviderModeSelection{Mode::developmentWindowContext, {"bind", "--window", "7"}}},
      // A mode word with anything after it is refused.
      {{"--browser-program-worker-v1", "extra"}, std::nullopt},
      {{"--browser-connection-broker-v1", "extra"}, std::nullopt},
      {{"--companion-browser-preflight-v1", "extra"}, std::nullopt},
      // Exact equality only.
      {{"--browser-program-worker-v2"}, std::nullopt},
      {{"--BROWSER-PROGRAM-WORKER-V1"}, std::nullopt},
      {{" --browser-program-worker-v1"}, std::nullopt},
      {{""}, std::nullopt},
      {{"extra", "--development-window-context-v1"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectBrowserProviderMode(c.arguments), c.selection)
        << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace browser_provider::entry_testing
