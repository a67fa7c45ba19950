#include "browser_provider/targeting/installation/turn_source_installation_inspection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace browser_provider {
namespace {

BrowserCompanionTurnSource chromeSourceWith(std::optional<BrowserProgramJSONValue> evidence) {
  BrowserCompanionTurnSource source;
  source.sourceKind = "companionWindow";
  source.nativeWindowID = 9;
  source.processIdentifier = 31;
  source.bundleIdentifier = "com.google.Chrome";
  source.chromeWindowEvidence = std::move(evidence);
  return source;
}

TEST(TurnSourceInstallationInspection, TakesTheTitleOnlyFromObservedWindowEvidence) {
  EXPECT_EQ(chromeInspectionSourceWindow(std::nullopt).bundleIdentifier, std::nullopt);
  const auto observed = chromeInspectionSourceWindow(chromeSourceWith(
      BrowserProgramJSONValue(foundation::JsonObject{{"status", "observed"}, {"title", "a - Google Chrome - Work"}})));
  EXPECT_EQ(observed.bundleIdentifier, "com.google.Chrome");
  EXPECT_EQ(observed.processIdentifier, 31);
  EXPECT_EQ(observed.windowTitle, "a - Google Chrome - Work");
  const BrowserProgramJSONValue withoutTitle[] = {
      foundation::JsonObject{{"status", "unavailable"}, {"title", "a"}},
      foundation::JsonObject{{"status", "observed"}, {"title", 3}},
      foundation::JsonArray{},
  };
  for (const auto& evidence : withoutTitle) {
    EXPECT_EQ(chromeInspectionSourceWindow(chromeSourceWith(evidence)).windowTitle, std::nullopt);
  }
  // Without a title the inspection says the window's metadata is missing, before any file is read.
  platform::ChromeInstallationInspection inspection{.extensionIdentifier = "abcdefghijklmnopabcdefghijklmnop"};
  BrowserCompanionTurnSource source = chromeSourceWith(std::nullopt);
  source.processIdentifier = ::getpid();
  EXPECT_EQ(inspectTurnSourceInstallation(source, inspection).reason, "sourceWindowMetadataUnavailable");
}

}  // namespace
}  // namespace browser_provider
