#include "app/shared_values/agent_browser_turn_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

AgentCompanionSubmissionSource companionSource() {
  return AgentCompanionSubmissionSource{
      .activationID = CompanionActivationID{*foundation::Uuid::parse("6B29FC40-CA47-1067-B31D-00DD010662DA")},
      .windowIdentity = WindowIdentity{.windowID = 812, .processID = 4410},
      .applicationDisplayName = "Browser",
      .bundleIdentifier = "com.google.Chrome",
  };
}

using testing::repeated;

TEST(AgentBrowserTurnSource, CopiesAnIdentifiedCompanionSource) {
  const auto built = AgentBrowserTurnSource::fromCompanionSource(companionSource());
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, (AgentBrowserTurnSource{
                        .activationID = *foundation::Uuid::parse("6B29FC40-CA47-1067-B31D-00DD010662DA"),
                        .windowID = 812,
                        .processID = 4410,
                        .applicationDisplayName = "Browser",
                        .bundleIdentifier = "com.google.Chrome",
                    }));
}

TEST(AgentBrowserTurnSource, BuildsOnlyFromAWellIdentifiedWindow) {
  const struct {
    const char* name;
    std::function<void(AgentCompanionSubmissionSource&)> change;
    bool builds;
  } cases[] = {
      {"window number 0", [](auto& s) { s.windowIdentity.windowID = 0; }, false},
      {"largest window number", [](auto& s) { s.windowIdentity.windowID = std::numeric_limits<std::uint32_t>::max(); }, true},
      {"process ID 0", [](auto& s) { s.windowIdentity.processID = 0; }, false},
      {"negative process ID", [](auto& s) { s.windowIdentity.processID = -1; }, false},
      {"process ID 1", [](auto& s) { s.windowIdentity.processID = 1; }, true},
      {"empty display name", [](auto& s) { s.applicationDisplayName.clear(); }, false},
      {"empty bundle identifier", [](auto& s) { s.bundleIdentifier.clear(); }, false},
      {"1024-byte display name", [](auto& s) { s.applicationDisplayName = std::string(1024, 'n'); }, true},
      {"1025-byte display name", [](auto& s) { s.applicationDisplayName = std::string(1025, 'n'); }, false},
      // 342 three-byte characters: 342 characters but 1026 bytes.
      {"1026 bytes in few characters", [](auto& s) { s.bundleIdentifier = repeated("\u20AC", 342); }, false},
      {"1023 bytes in few characters", [](auto& s) { s.bundleIdentifier = repeated("\u20AC", 341); }, true},
      {"1025-byte bundle identifier", [](auto& s) { s.bundleIdentifier = std::string(1025, 'b'); }, false},
      {"display name that is not UTF-8", [](auto& s) { s.applicationDisplayName = "Caf\xE9"; }, false},
  };
  for (const auto& [name, change, builds] : cases) {
    SCOPED_TRACE(name);
    auto source = companionSource();
    change(source);
    EXPECT_EQ(AgentBrowserTurnSource::fromCompanionSource(source).has_value(), builds);
  }
}

TEST(AgentBrowserTurnSourceResolution, EqualWhenCaseAndPayloadAreEqual) {
  using Resolution = AgentBrowserTurnSourceResolution;
  const auto source = *AgentBrowserTurnSource::fromCompanionSource(companionSource());
  auto otherSource = source;
  otherSource.processID = 4411;

  EXPECT_EQ(Resolution::unavailable("turnNotActive"), Resolution::unavailable("turnNotActive"));
  EXPECT_NE(Resolution::unavailable("turnNotActive"), Resolution::unavailable("turnNotObserved"));
  EXPECT_NE(Resolution::unavailable("turnNotActive"), Resolution::unavailable("TurnNotActive"));
  EXPECT_EQ(Resolution::available(source), Resolution::available(source));
  EXPECT_NE(Resolution::available(source), Resolution::available(otherSource));
  EXPECT_NE(Resolution::available(source), Resolution::unavailable("turnNotActive"));
}

TEST(AgentBrowserTurnSourceResolution, GivesThePayloadOfItsCaseOnly) {
  using Resolution = AgentBrowserTurnSourceResolution;
  const auto source = *AgentBrowserTurnSource::fromCompanionSource(companionSource());
  const auto available = Resolution::available(source);
  const auto unavailable = Resolution::unavailable("noCompanionSourceForTurn");
  ASSERT_NE(available.availableSource(), nullptr);
  EXPECT_EQ(*available.availableSource(), source);
  EXPECT_EQ(available.unavailableReason(), nullptr);
  ASSERT_NE(unavailable.unavailableReason(), nullptr);
  EXPECT_EQ(*unavailable.unavailableReason(), "noCompanionSourceForTurn");
  EXPECT_EQ(unavailable.availableSource(), nullptr);
}

}  // namespace
}  // namespace wayfern
