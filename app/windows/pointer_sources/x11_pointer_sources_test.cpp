// The pointer sources end to end on the X11 desktop, with presses made by xdotool.
#include <gtest/gtest.h>

#include "app/windows/pointer_sources/mac_os_primary_pointer_interaction_source.hpp"
#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "app/windows/workspace_sources/testing/x11_source_fixture.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern {
namespace {

using X11PointerReader = testing::ObservationStreamReader<PrimaryPointerInteractionEvent>;

class X11PointerSourcesTest : public testing::X11SourceFixture {
 protected:
  void TearDown() override {
    readers.clear();
    source.reset();
    X11SourceFixture::TearDown();
  }

  foundation::SystemClock clock;
  std::shared_ptr<MacOSPrimaryPointerInteractionSource> source;
  std::vector<std::unique_ptr<X11PointerReader>> readers;
};

TEST_F(X11PointerSourcesTest, PrimaryButtonPressesAnywhereArriveWithThePointerPositionAndOtherButtonsDoNot) {
  source = MacOSPrimaryPointerInteractionSource::make(io.get_executor(), desktop_);
  auto stream = source->observeInteractions();
  ASSERT_TRUE(stream.has_value());
  readers.push_back(std::make_unique<X11PointerReader>(io.get_executor(), std::move(*stream), &clock));
  auto& reader = *readers.back();
  xdotool({"mousemove", "100", "100", "click", "3"});
  xdotool({"mousemove", "300", "200", "mousedown", "1"});
  ASSERT_TRUE(runUntil([&] { return !reader.arrivals().empty(); }));
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(runUntil([&] { return reader.arrivals().size() == 2; }));
  // Bottom-left coordinates: y counts up from the bottom of the 1080-pixel screen.
  for (const auto& arrival : reader.arrivals()) EXPECT_EQ(arrival.event.location.rawValue, (GeometryPoint{300, 880}));
  EXPECT_EQ(reader.arrivals()[0].event.phase, PrimaryPointerInteractionPhase::began);
  EXPECT_EQ(reader.arrivals()[1].event.phase, PrimaryPointerInteractionPhase::ended);

  readers.clear();
  EXPECT_TRUE(runUntil([&] { return !source->monitoring(); }));
}

TEST_F(X11PointerSourcesTest, TheCurrentLocationFollowsThePointer) {
  NSEventPointerLocationSource location(desktop_);
  xdotool({"mousemove", "640", "80"});
  EXPECT_EQ(location.currentPointerLocation().location.rawValue, (GeometryPoint{640, 1000}));
}

}  // namespace
}  // namespace wayfern
