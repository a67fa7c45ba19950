#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_window_server.hpp"
#include "app/companion/fullscreen_tiles/simulated_fullscreen_tile_server.hpp"

namespace fullscreen_tile_window_server_tests {
namespace {

using wayfern::MacOSFullscreenTileSymbol;
using wayfern::MacOSFullscreenTileWindowServer;
using wayfern::SimulatedFullscreenTileServer;
using Failure = wayfern::MacOSFullscreenTileBridgeFailure;

constexpr std::uint32_t kTarget = 77;
constexpr std::uint64_t kParent = 12;

TEST(MacOSFullscreenTileWindowServer, WithoutTheFrameworkEachLookupReportsItsOwnKindAndTheFrameworkIsOpenedOnce) {
  struct Case {
    std::string name;
    std::function<std::optional<Failure>(MacOSFullscreenTileWindowServer&)> call;
    Failure expected;
  };
  const auto errorOf = [](const auto& result) -> std::optional<Failure> {
    if (result) return std::nullopt;
    return result.error();
  };
  const Case cases[] = {
      {"main connection", [&](MacOSFullscreenTileWindowServer& s) { return errorOf(s.mainConnection()); },
       Failure::skyLightFrameworkUnavailable()},
      {"target's spaces", [&](MacOSFullscreenTileWindowServer& s) { return errorOf(s.parentSpaceOf(1, kTarget)); },
       Failure::symbolUnavailable(MacOSFullscreenTileSymbol::copySpacesForWindows)},
      {"tile creation", [&](MacOSFullscreenTileWindowServer& s) { return errorOf(s.createTile(1, kParent, {})); },
       Failure::symbolUnavailable(MacOSFullscreenTileSymbol::createTile)},
      {"tile spaces", [&](MacOSFullscreenTileWindowServer& s) { return errorOf(s.tileSpacesOf(1, kParent)); },
       Failure::symbolUnavailable(MacOSFullscreenTileSymbol::copyTileSpaces)},
      {"owners", [&](MacOSFullscreenTileWindowServer& s) { return errorOf(s.ownersOf(1, 5)); },
       Failure::symbolUnavailable(MacOSFullscreenTileSymbol::copySpaceOwners)},
  };
  SimulatedFullscreenTileServer simulated(1);
  simulated.script.frameworkPresent = false;
  MacOSFullscreenTileWindowServer server(simulated);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(server), c.expected);
  }
  // Present later is too late: the handle is opened once, on first use.
  simulated.script.frameworkPresent = true;
  EXPECT_EQ(server.mainConnection().error(), Failure::skyLightFrameworkUnavailable());
  EXPECT_EQ(simulated.frameworkOpenings(), 1);
}

TEST(MacOSFullscreenTileWindowServer, ResolvesEachFunctionAgainAtEveryUse) {
  SimulatedFullscreenTileServer simulated(1);
  simulated.placeFullscreenWindow(kTarget, kParent);
  MacOSFullscreenTileWindowServer server(simulated);
  ASSERT_EQ(server.parentSpaceOf(1, kTarget), kParent);
  simulated.script.missingSymbols.insert(MacOSFullscreenTileSymbol::spaceType);
  EXPECT_EQ(server.parentSpaceOf(1, kTarget).error(), Failure::symbolUnavailable(MacOSFullscreenTileSymbol::spaceType));
  simulated.script.missingSymbols.clear();
  EXPECT_EQ(server.parentSpaceOf(1, kTarget), kParent);
}

TEST(MacOSFullscreenTileWindowServer, TellsAnEmptyListOfTileSpacesFromNoAnswer) {
  SimulatedFullscreenTileServer simulated(1);
  simulated.placeFullscreenWindow(kTarget, kParent);
  MacOSFullscreenTileWindowServer server(simulated);
  const auto empty = server.tileSpacesOf(1, kParent);
  ASSERT_TRUE(empty.has_value());
  ASSERT_TRUE(empty->has_value());
  EXPECT_TRUE((*empty)->empty());
  const auto unknown = server.tileSpacesOf(1, kParent + 1);
  ASSERT_TRUE(unknown.has_value());
  EXPECT_FALSE(unknown->has_value());
}

}  // namespace
}  // namespace fullscreen_tile_window_server_tests
