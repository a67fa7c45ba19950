#include "app/browser_integration/native_messaging/macos_corvane_zurirevi_native_messaging_destination.hpp"

#include <gtest/gtest.h>

#include "app/browser_integration/native_messaging/testing/manifest_failure_printing.hpp"

namespace wayfern {
namespace {

using Resolver = MacOSCorvaneZurireviNativeMessagingDestinationResolver;
using ManifestFailure = CorvaneZurireviNativeMessagingManifestFailure;
using Distribution = CorvaneZurireviChromeDistribution;

TEST(MacOSCorvaneZurireviNativeMessagingDestinationResolver, ResolvesEachDistributionsFolderUnderTheRoot) {
  const auto resolver = Resolver::make("/home/u/.config").value();
  struct Case {
    Distribution distribution;
    const char* directory;
  };
  for (const auto& [distribution, directory] :
       {Case{Distribution::stable, "/home/u/.config/google-chrome/NativeMessagingHosts"},
        Case{Distribution::chromeForTesting, "/home/u/.config/chromium/NativeMessagingHosts"}}) {
    const auto destination = resolver.resolve(distribution).value();
    EXPECT_EQ(destination.browser, distribution);
    EXPECT_EQ(destination.directoryPath, directory);
    EXPECT_EQ(destination.manifestPath, std::string(directory) + "/com.corvane.zurirevi.dursabar.json");
  }
}

TEST(MacOSCorvaneZurireviNativeMessagingDestinationResolver, RefusesARootThatIsNotAStandardAbsolutePath) {
  for (const std::string& root : std::vector<std::string>{"", ".config", "/home/u/../v/.config", "/home/u/./.config",
                                                          "/home//u", "/home/u/", std::string("/home/\0u", 8)}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(Resolver::make(root).error(), ManifestFailure::invalidDestinationPath(root));
  }
  // The root itself is a standard path, and its folders are found below it.
  EXPECT_EQ(Resolver::make("/").value().resolve(Distribution::stable).value().directoryPath,
            "/google-chrome/NativeMessagingHosts");
}

}  // namespace
}  // namespace wayfern
