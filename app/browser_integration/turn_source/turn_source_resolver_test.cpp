#include "app/browser_integration/turn_source/turn_source_resolver.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

// The runtime's side as the resolver reaches it: what it was asked and what it answers.
class AnsweringRuntime final : public AgentBrowserTurnSourceResolving {
 public:
  explicit AnsweringRuntime(AgentBrowserTurnSourceResolution answer) : answer_(std::move(answer)) {}
  boost::asio::awaitable<AgentBrowserTurnSourceResolution> resolveTurnSource(AgentRuntimeGeneration generation,
                                                                             std::string threadID,
                                                                             std::string turnID) override {
    asked = {generation, threadID + " " + turnID};
    co_return answer_;
  }
  std::pair<AgentRuntimeGeneration, std::string> asked;

 private:
  AgentBrowserTurnSourceResolution answer_;
};

// The provider names Chrome's distributions by their application identifiers, the desktop by desktop-file
// ids, WM_CLASS names and executables: a source on chromium must reach it as its testing distribution.
TEST(TurnSourceResolverTest, TheRuntimesAnswerIsAskedWithTheLaunchGenerationAndNamesChromeAsTheProviderDoes) {
  const auto activation = *foundation::Uuid::parse("6F1C2A34-9B7E-4D10-8C55-0A1B2C3D4E5F");
  const struct {
    const char* identity;
    const char* given;
  } cases[] = {{"chromium", "com.google.chrome.for.testing"},
               {"Chromium", "com.google.chrome.for.testing"},
               {"google-chrome", "com.google.Chrome"},
               {"com.google.Chrome", "com.google.Chrome"},
               {"org.xfce.mousepad", "org.xfce.mousepad"},
               {"chromium-browser", "chromium-browser"}};
  for (const auto& c : cases) {
    boost::asio::io_context io;
    const AgentRuntimeGeneration generation{foundation::Uuid::random()};
    const auto runtime = std::make_shared<AnsweringRuntime>(
        AgentBrowserTurnSourceResolution::available({activation, 4194307, 4242, "Chromium", c.identity}));

    const auto answer = foundation::testing::runToEnd(io, browserTurnSourceResolverOver(runtime, generation)("t", "u"));

    EXPECT_EQ(answer, BrowserTurnSourceResolution::available(
                          {"6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f", 4194307, 4242, "Chromium", c.given}))
        << c.identity;
    EXPECT_EQ(runtime->asked.first, generation);
    EXPECT_EQ(runtime->asked.second, "t u");
  }
}

TEST(TurnSourceResolverTest, AnUnavailableAnswerKeepsItsReason) {
  boost::asio::io_context io;
  const auto runtime = std::make_shared<AnsweringRuntime>(AgentBrowserTurnSourceResolution::unavailable("sourceResolverNotAttached"));
  const auto answer = foundation::testing::runToEnd(
      io, browserTurnSourceResolverOver(runtime, AgentRuntimeGeneration{foundation::Uuid::random()})("t", "u"));
  EXPECT_EQ(answer, BrowserTurnSourceResolution::unavailable("sourceResolverNotAttached"));
}

}  // namespace
}  // namespace wayfern
