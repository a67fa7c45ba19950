#include "app/browser_integration/native_messaging/native_messaging_locations.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(NativeMessagingLocations, ComeFromTheXDGFoldersInStandardForm) {
  struct Case {
    std::map<std::string, std::string, std::less<>> environment;
    std::string config;
    std::string data;
  };
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.config", "/home/u/.local/share"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c/"}, {"XDG_DATA_HOME", "/d//e/"}}, "/c", "/d/e"},
      // A relative XDG value does not count: the default under HOME does.
      {{{"HOME", "/home/u/"}, {"XDG_CONFIG_HOME", "relative"}}, "/home/u/.config", "/home/u/.local/share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    const auto locations =
        NativeMessagingLocations::ofUser(platform::ApplicationLocations(platform::Environment::of(c.environment))).value();
    EXPECT_EQ(locations.browserConfigurationRoot, c.config);
    EXPECT_EQ(locations.ownershipDirectory, c.data + "/Corvane Talvo/Browser/Native Messaging Registrations");
    EXPECT_EQ(locations.previousOwnershipDirectory, c.data + "/Dursa Bar/Browser/Native Messaging Registrations");
    const auto store = locations.store(CorvaneZurireviChromeDistribution::stable).value();
    EXPECT_EQ(store.destination().manifestPath, c.config + "/google-chrome/NativeMessagingHosts/com.corvane.zurirevi.dursabar.json");
    EXPECT_EQ(store.ownershipRootDirectoryPath(), c.data + "/Corvane Talvo/Browser");
  }
  EXPECT_FALSE(NativeMessagingLocations::ofUser(platform::ApplicationLocations(platform::Environment::of({}))));
}

}  // namespace
}  // namespace wayfern
