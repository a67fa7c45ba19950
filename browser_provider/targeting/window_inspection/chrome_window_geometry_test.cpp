#include "browser_provider/targeting/window_inspection/chrome_window_geometry.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "browser_provider/targeting/window_inspection/turn_source_rendering.hpp"

namespace browser_provider {
namespace {

TEST(ChromeWindowGeometry, BoundsAreFourIntegersWithAPositiveSize) {
  const auto window = [](foundation::JsonObject members) { return BrowserProgramJSONValue(foundation::Json(members)); };
  EXPECT_EQ(chromeWindowBounds(window({{"left", -8}, {"top", 0}, {"width", 800}, {"height", 600u}})),
            (ChromeWindowBounds{-8, 0, 800, 600}));
  const foundation::JsonObject refused[] = {
      {{"left", 0}, {"top", 0}, {"width", 0}, {"height", 600}},
      {{"top", 0}, {"width", 800}, {"height", 600}},
      {{"left", 10.5}, {"top", 0}, {"width", 800}, {"height", 600}},
      {{"left", 0}, {"top", 0}, {"width", 800}, {"height", std::numeric_limits<std::uint64_t>::max()}},
      {{"left", "0"}, {"top", 0}, {"width", 800}, {"height", 600}},
  };
  for (const auto& members : refused) EXPECT_EQ(chromeWindowBounds(window(members)), std::nullopt);
  EXPECT_EQ(chromeWindowBounds(BrowserProgramJSONValue(foundation::JsonArray{})), std::nullopt);
}

TEST(ChromeWindowGeometry, TheDistanceRoundsTheSourceHalvesAwayFromZero) {
  const ChromeWindowBounds window{100, -1, 800, 600};
  EXPECT_EQ(maximumGeometryDifference(window, {99.5, -0.5, 800, 600}), 0);
  EXPECT_EQ(maximumGeometryDifference(window, {99.4, -0.5, 800, 600}), 1);
  EXPECT_EQ(maximumGeometryDifference(window, {100, -1, 803, 600}), 3);
  // A negative extent is counted from the other edge.
  EXPECT_EQ(maximumGeometryDifference(window, {900, -1, -800, 600}), 0);
  EXPECT_EQ(maximumGeometryDifference(window, {std::numeric_limits<double>::quiet_NaN(), 0, 800, 600}), std::nullopt);
}

TEST(BrowserCompanionTurnSourceEvidence, RendersTheSourceAndItsRetainedRegistration) {
  BrowserCompanionTurnSource source;
  source.sourceKind = "companionWindow";
  source.activationID = "11111111-2222-3333-4444-555555555555";
  source.nativeWindowID = 4294967295u;
  source.processIdentifier = 77;
  source.applicationDisplayName = "Web browser";
  source.bundleIdentifier = "com.google.Chrome";
  EXPECT_EQ(browserCompanionTurnSourceJSON(source),
            BrowserProgramJSONValue(foundation::JsonObject{{"kind", "companionWindow"},
                                                           {"application", "Web browser"},
                                                           {"bundleIdentifier", "com.google.Chrome"},
                                                           {"processId", 77},
                                                           {"windowMetadata", nullptr},
                                                           {"nativeWindowId", 4294967295u}}));
  const auto retained = [&](std::string status, foundation::Json window, foundation::Json registration) {
    source.chromeWindowEvidence = BrowserProgramJSONValue(foundation::JsonObject{
        {"status", "observed"},
        {"retainedObservation",
         foundation::JsonObject{
             {"status", status}, {"nativeWindowId", window}, {"processId", 77}, {"registrationId", registration}}}});
    return source;
  };
  const std::string id = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
  EXPECT_EQ(retainedRegistrationID(retained("observed", 4294967295u, id), true),
            "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
  EXPECT_EQ(retainedRegistrationID(retained("retained", 4294967295u, id), false),
            "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
  EXPECT_EQ(retainedRegistrationID(retained("retained", 4294967295u, id), true), std::nullopt);
  EXPECT_EQ(retainedRegistrationID(retained("observed", 4294967295.0, id), false), std::nullopt);
  EXPECT_EQ(retainedRegistrationID(retained("observed", 1, id), false), std::nullopt);
  EXPECT_EQ(retainedRegistrationID(retained("observed", 4294967295u, "not-a-uuid"), false), std::nullopt);
  source.connectionPreparation = BrowserProgramJSONValue(foundation::JsonObject{{"step", 1}});
  EXPECT_NE(browserCompanionTurnSourceJSON(source).find("connectionPreparation"), nullptr);
  EXPECT_NE(browserCompanionTurnSourceJSON(source).find("windowMetadata")->ifObject(), nullptr);
}

}  // namespace
}  // namespace browser_provider
