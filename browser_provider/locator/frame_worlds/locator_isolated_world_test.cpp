// The locator world and child documents in chromium, in frames of the tab's process and of others; the
// answers no page gives from a script.
#include "browser_provider/locator/frame_worlds/locator_isolated_world.hpp"

#include <gtest/gtest.h>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Scope = BrowserLocatorFrameScope;
using Session = CorvaneZurireviDebuggerPageSession;

class LocatorWorldBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_frames.html"); }

  // `expression` in the locator world of the frame `selectors` reach, in a page session of its own.
  Json inLocatorWorld(const std::vector<std::string>& selectors, const std::string& expression) {
    auto value = run([&](Session& s) -> std::expected<Json, Failure> {
      auto scope = testing::liveFrameScope(s, selectors);
      if (!scope) return std::unexpected(scope.error());
      auto context = createLocatorIsolatedWorld(s, *scope);
      if (!context) return std::unexpected(context.error());
      auto answer = s.sendCommand(
          "Runtime.evaluate", JsonObject{{"expression", expression}, {"contextId", *context}, {"returnByValue", true}},
          std::nullopt, {}, scope->entries.back().sessionID);
      if (!answer) return std::unexpected(answer.error());
      return *answer->find("result")->find("value");
    });
    EXPECT_TRUE(value) << (value ? "" : value.error().code());
    return value.value_or(Json());
  }
};

// Later work keeps state in a named world between operations; this is what makes that hold.
TEST_F(LocatorWorldBed, ChromiumGivesOneWorldPerNameAndDocumentAcrossPageSessions) {
  for (const std::vector<std::string>& selectors :
       {std::vector<std::string>{"#same"}, std::vector<std::string>{"#cross"}}) {
    SCOPED_TRACE(selectors.front());
    const auto path = inLocatorWorld(selectors, "globalThis.probe = location.pathname");
    EXPECT_EQ(path, Json(selectors.front() == "#same" ? "/pages/locator_frame_child.html"
                                                      : "/pages/locator_frame_outer.html"));
    // Another page session, another debugger attachment: the same world, with the global still there.
    EXPECT_EQ(inLocatorWorld(selectors, "globalThis.probe"), path);
    // A world of another name does not share it.
    EXPECT_EQ(evaluateIn(selectors, "typeof globalThis.probe"), Json("undefined"));
  }
  // Asked twice in one session, chromium names the same context.
  auto twice = run([&](Session& s) -> std::expected<std::pair<std::int64_t, std::int64_t>, Failure> {
    auto scope = testing::liveFrameScope(s, {});
    if (!scope) return std::unexpected(scope.error());
    auto first = createLocatorIsolatedWorld(s, *scope);
    auto second = createLocatorIsolatedWorld(s, *scope);
    if (!first || !second) return std::unexpected(first ? second.error() : first.error());
    return std::pair{*first, *second};
  });
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->first, twice->second);
  // A new document in the frame starts a new world.
  EXPECT_EQ(evaluateIn({},
                       "new Promise(done => { const f = document.getElementById('same'); f.onload = () => done(true); "
                       "f.src = '/pages/locator_frame_child.html?again'; })"),
            Json(true));
  EXPECT_EQ(inLocatorWorld({"#same"}, "typeof globalThis.probe"), Json("undefined"));
}

// Answers of shapes no page gives, for a world in the top document.
TEST(BrowserLocatorWorldAnswers, RefusesContextsThatAreNoPositiveIntegers) {
  const Scope top{{{"M", "L-M", {}, {}, {}, {}, {}, {}}}};
  const Json topTree = JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", "M"}, {"loaderId", "L-M"}}}}}};
  struct Case {
    const char* name;
    Json answer;  // of Page.createIsolatedWorld
    std::expected<std::int64_t, Failure> expected;
  };
  const auto contextInvalid = std::unexpected(Failure::stalePageReference("frame-locator-context-invalid"));
  const Case cases[] = {
      {"context 1", JsonObject{{"executionContextId", std::uint64_t{1}}}, 1},
      {"context 0", JsonObject{{"executionContextId", 0}}, contextInvalid},
      {"a negative context", JsonObject{{"executionContextId", -3}}, contextInvalid},
      {"a context as a double", JsonObject{{"executionContextId", 3.0}}, contextInvalid},
      {"no context", JsonObject{}, contextInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::VirtualClock clock;
    testing::ScriptedPageCommands connection(
        [&](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
          if (command.method == "Page.getFrameTree") return topTree;
          return c.answer;
        });
    Session session(connection, clock, BrowserPageTarget{"i", "c", 1}, CorvaneZurireviPageOperation::inspect,
                    clock.now() + std::chrono::seconds(5));
    EXPECT_EQ(createLocatorIsolatedWorld(session, top), c.expected);
    EXPECT_EQ(connection.commands.front().parameters,
              Json(JsonObject{{"frameId", "M"}, {"worldName", "corvane-talvo-locator-v1"}, {"grantUniveralAccess", false}}));
    EXPECT_FALSE(connection.commands.front().sessionID);
  }
}

}  // namespace
}  // namespace browser_provider
