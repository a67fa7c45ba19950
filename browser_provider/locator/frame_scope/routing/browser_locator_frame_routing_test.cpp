// Routing rules that decide before any DevTools command is sent; the routes of real out-of-process frames
// are tested against chromium with the scope verification.
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"

#include <gtest/gtest.h>

#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Entry = BrowserLocatorFrameScope::Entry;

Entry frame(std::string id, std::optional<std::string> target, std::optional<std::string> parent = "P") {
  return Entry{id, "L-" + id, std::move(parent), 7, {}, {}, {}, std::move(target)};
}
const Entry kMain{"M", "L-M", {}, {}, {}, {}, {}, {}};

struct RoutingBed {
  foundation::VirtualClock clock;
  testing::ScriptedPageCommands connection{[](const auto&) { return std::nullopt; }};
  CorvaneZurireviDebuggerPageSession session{connection, clock, BrowserPageTarget{"i", "c", 1},
                                             CorvaneZurireviPageOperation::inspect,
                                             clock.now() + std::chrono::seconds(5)};
};

TEST(BrowserLocatorFrameRouting, TellsProcessBoundariesByTheTargetsOfNeighbours) {
  const BrowserLocatorFrameScope scope{
      {kMain, frame("A", {}), frame("B", "T"), frame("C", "T"), frame("D", "U"), frame("E", {})}};
  const bool expected[] = {false, false, true, false, true, true};
  for (std::size_t index = 0; index < scope.entries.size(); ++index) {
    EXPECT_EQ(isProcessBoundary(scope, index), expected[index]) << index;
  }
}

TEST(BrowserLocatorFrameRouting, RoutesWithoutTrafficOrRefusesRunsThatReachTheMainFrame) {
  struct Case {
    const char* name;
    BrowserLocatorFrameScope scope;
    std::size_t index;
    std::expected<BrowserLocatorFrameRoute, Failure> expected;
  };
  const auto rootMissing = std::unexpected(Failure::stalePageReference("frame-locator-process-root-missing"));
  Entry targetedMain = kMain;
  targetedMain.targetID = "T";
  const Case cases[] = {
      {"the top document alone", {{kMain}}, 0, BrowserLocatorFrameRoute{}},
      {"a same-process child", {{kMain, frame("A", {})}}, 1, BrowserLocatorFrameRoute{}},
      {"a same-process child under a frame of another target",
       {{kMain, frame("A", "T"), frame("B", {})}},
       2,
       BrowserLocatorFrameRoute{}},
      {"a main frame with a target", {{targetedMain}}, 0, rootMissing},
      {"a run that includes the main frame", {{targetedMain, frame("A", "T")}}, 1, rootMissing},
  };
  for (const Case& c : cases) {
    RoutingBed bed;
    EXPECT_EQ(resolveFrameRoute(bed.session, c.scope, c.index), c.expected) << c.name;
    EXPECT_TRUE(bed.connection.commands.empty()) << c.name;
  }
}

TEST(BrowserLocatorFrameRouting, FindsOwnersOnlyAtTheirOwnPositionAfterTheMainFrame) {
  const BrowserLocatorFrameScope scope{{kMain, frame("A", {}), frame("B", {})}};
  Entry otherLoader = frame("B", {});
  otherLoader.loaderID = "L-other";
  Entry refreshedSession = frame("B", {});
  refreshedSession.sessionID = "S-new";
  const auto invalid = std::unexpected(Failure::stalePageReference("frame-locator-owner-path-invalid"));
  struct Case {
    const char* name;
    Entry entry;
    std::expected<BrowserLocatorFrameRoute, Failure> expected;
  };
  const Case cases[] = {
      {"the main frame", kMain, invalid},
      {"a frame the scope does not hold", frame("Z", {}), invalid},
      {"the frame with another document", otherLoader, invalid},
      {"the frame with other session ids", refreshedSession, BrowserLocatorFrameRoute{}},
  };
  for (const Case& c : cases) {
    RoutingBed bed;
    EXPECT_EQ(ownerRoute(bed.session, scope, c.entry), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
