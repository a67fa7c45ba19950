// Releasing a click's remote object and folding the release into the preparation's outcome, against a
// scripted connection for the answers and failures a page cannot be made to give.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "browser_provider/locator/click/click_object_release.hpp"
#include "browser_provider/locator/click/testing/scripted_page_connection.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;
using testing::ScriptedAnswer;

Failure cleanupFailed(std::string evidence, bool scrolled) {
  return testing::clickFailedBeforeInput(Kind::objectCleanupFailed, std::move(evidence), scrolled);
}

TEST(ClickObjectRelease, OnlyAnEmptyObjectReleasesAndOtherFailuresBecomeCleanupFailures) {
  const auto hitMismatch = Failure::pageClickFailed(Kind::hitTargetMismatch, "elsewhere", true, false);
  const auto broker = [](Failure cause) {
    return Failure::inConnectionBroker(std::move(cause), "connection.call", true);
  };
  const auto unknown = Failure::outcomeUnknownAfterDispatch("browser.locator.click", "d", "r", nullptr);
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    bool scrolled;
    std::optional<Failure> expected;
  };
  const std::vector<Case> cases = {
      {"released", testJSON("{}"), true, std::nullopt},
      {"an answer with a key", testJSON(R"({"x":1})"), true,
       cleanupFailed("Runtime.releaseObject response invalid", true)},
      {"an answer that is no object", testJSON("null"), false,
       cleanupFailed("Runtime.releaseObject response invalid", false)},
      {"the command fails", std::unexpected(Failure::zurireviAPIError("API_ERROR", "Invalid remote object id")), false,
       cleanupFailed("browserProgram.debuggerCommandFailed", false)},
      {"in a broker context", std::unexpected(broker(Failure::bridgeDisconnected())), true,
       broker(cleanupFailed("browserProgram.bridgeDisconnected", true))},
      {"a click failure passes", std::unexpected(hitMismatch), false, hitMismatch},
      {"a cancellation passes", std::unexpected(Failure::programCancelled()), false, Failure::programCancelled()},
      {"an unknown outcome passes", std::unexpected(unknown), false, unknown},
  };
  for (const auto& test : cases) {
    testing::ScriptedClickSession bed;
    bed.connection.answer = [&](const auto&) { return test.answer; };
    EXPECT_EQ(releaseClickObject(bed.session, "object-1", test.scrolled, "flat-7"), test.expected) << test.name;
    ASSERT_EQ(bed.connection.methods(), std::vector<std::string>{"Runtime.releaseObject"});
    EXPECT_EQ(bed.connection.commands[0].parameters, testJSON(R"({"objectId":"object-1"})"));
    EXPECT_EQ(bed.connection.commands[0].sessionID, "flat-7") << test.name;
  }
}

TEST(ClickObjectRelease, AnUnexpectedErrorIsACleanupFailure) {
  testing::ScriptedClickSession bed;
  bed.connection.answer = [](const auto&) -> ScriptedAnswer { throw std::runtime_error("connection lost its mind"); };
  EXPECT_EQ(releaseClickObject(bed.session, "object-1", true, std::nullopt),
            cleanupFailed("unexpected Runtime.releaseObject failure", true));
  EXPECT_EQ(bed.connection.commands.at(0).sessionID, std::nullopt);
}

TEST(ClickObjectRelease, CombinesThePreparationWithTheRelease) {
  const auto preparation =
      testing::clickFailedBeforeInput(Kind::disabled, "DOM actionability state is disabled", false);
  const auto release = cleanupFailed("Runtime.releaseObject response invalid", false);
  struct Case {
    const char* name;
    std::expected<BrowserPageClickPoint, Failure> prepared;
    std::optional<Failure> released;
    std::expected<BrowserPageClickPoint, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"both succeed", BrowserPageClickPoint{3, 4}, std::nullopt, BrowserPageClickPoint{3, 4}},
      {"the preparation fails", std::unexpected(preparation), std::nullopt, std::unexpected(preparation)},
      {"the release fails", BrowserPageClickPoint{3, 4}, release, std::unexpected(release)},
      {"both fail", std::unexpected(preparation), release,
       std::unexpected(Failure::withCleanupFailure(preparation, "Runtime.releaseObject", release))},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(combineClickPreparation(test.prepared, test.released), test.expected) << test.name;
  }
}

}  // namespace
}  // namespace browser_provider
